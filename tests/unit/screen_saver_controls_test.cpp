#include "integration/focus_controls.h"
#include "integration/right_click.h"
#include "integration/screen_saver_controls.h"
#include "tests/fakes/fake_focus_host.h"
#include "tests/fakes/fake_screen_saver.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;
using Event = FocusControls::MainWindowEvent;

TEST(ScreenSaverControls, AnEnabledSaverIsOffDuringPlayAndBackOnEveryWayOut)
{
    Steps log;
    FakeScreenSaver saver{log};
    saver.enabled = true;
    ScreenSaverControls controls{saver};

    controls.disableAtStart();
    EXPECT_TRUE(controls.ScreenSaverWasActive);
    EXPECT_EQ(log, (Steps{"saver isActive", "saver off"}));
    EXPECT_FALSE(saver.enabled);

    log.clear();
    EXPECT_FALSE(controls.OpenBrowser("https://example.invalid/survey"));
    EXPECT_FALSE(controls.OpenBrowser(""));
    EXPECT_EQ(log, (Steps{"saver on", "saver on"}));
    EXPECT_TRUE(saver.enabled);
}

TEST(ScreenSaverControls, ADisabledSaverIsNeverTouched)
{
    Steps log;
    FakeScreenSaver saver{log};
    ScreenSaverControls controls{saver};

    controls.disableAtStart();
    EXPECT_FALSE(controls.OpenBrowser("https://example.invalid/survey"));

    EXPECT_FALSE(controls.ScreenSaverWasActive);
    EXPECT_EQ(log, Steps{"saver isActive"});
}

TEST(ScreenSaverControls, SetScreenSaverActiveTakesAnyNonZeroAsOn)
{
    Steps log;
    FakeScreenSaver saver{log};
    ScreenSaverControls controls{saver};
    for (const std::int16_t flag : {std::int16_t{-1}, std::int16_t{1}, std::int16_t{0}})
        controls.SetScreenSaverActive(flag);
    EXPECT_EQ(log, (Steps{"saver on", "saver on", "saver off"}));
}

// The focus rules and the input filter drive the idle prevention as the main window wires
// them: ticks reset the idle timer only while the game is in front, and the inhibition
// follows the focus as it changes.
struct Rig
{
    Rig()
    {
        focus.setFocusObserver([this](bool appHasFocus) { controls.appFocusChanged(appHasFocus); });
        focus.HookMainWindow();
    }

    void activation(Event event)
    {
        focus.MainWindowProc(event, [] { return true; });
    }
    void tick()
    {
        log.push_back("tick");
        controls.tmrDisableSleep_Timer(focus.AppHasFocus);
    }

    Steps log;
    Steps hostLog;
    FakeFocusHost host{hostLog};
    FakeScreenSaver saver{log};
    FocusControls focus{host};
    RightClickModule2 filter{host, focus};
    ScreenSaverControls controls{saver};
};

TEST(ScreenSaverControls, TicksKeepTheSystemAwakeOnlyWhileTheGameIsInFront)
{
    Rig rig;
    rig.tick();
    rig.activation(Event::Deactivated);
    rig.tick();
    rig.tick();
    rig.activation(Event::Activated);
    rig.tick();
    rig.filter.PlayerWindowProc({RightClickModule2::Input::SuperDown, false});
    rig.tick();
    rig.activation(Event::Deactivated);
    rig.activation(Event::Activated);
    rig.tick();

    EXPECT_EQ(rig.log, (Steps{"inhibit", "tick", "idle reset", "uninhibit", "tick", "tick",
                              "inhibit", "tick", "idle reset", "uninhibit", "tick", "uninhibit",
                              "inhibit", "tick", "idle reset"}));
}

} // namespace
