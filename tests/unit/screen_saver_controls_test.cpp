#include "integration/focus_rules.h"
#include "integration/player_input_rules.h"
#include "integration/screen_saver_controls.h"
#include "tests/fakes/fake_screen_saver.h"
#include "tests/fakes/presentation_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;

// The user's setting is read once at start and only an enabled saver is touched, on the way in
// and on every way out; a second way out (the survey, then the quit) changes nothing further.
TEST(ScreenSaverControls, OnlyAnEnabledSaverIsSwitchedOffAndBackOn)
{
    struct Case
    {
        const char* name;
        bool enabledAtStart;
        Steps atStart;
        Steps onTwoWaysOut;
    };
    const Case cases[] = {
        {"enabled", true, {"saver isActive", "saver off"}, {"saver on", "saver on"}},
        {"disabled", false, {"saver isActive"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Steps log;
        FakeScreenSaver saver{log};
        saver.enabled = c.enabledAtStart;
        ScreenSaverControls controls{saver};

        controls.disableAtStart();
        EXPECT_EQ(log, c.atStart);
        EXPECT_EQ(controls.wasActiveAtStart(), c.enabledAtStart);
        EXPECT_FALSE(saver.enabled);

        log.clear();
        controls.restoreUserSetting();
        controls.restoreUserSetting();
        EXPECT_EQ(log, c.onTwoWaysOut);
        EXPECT_EQ(saver.enabled, c.enabledAtStart);
    }
}

TEST(ScreenSaverControls, TheTickResetsTheIdleTimerOnlyWhileTheGameHasTheFocus)
{
    struct Case
    {
        bool gameHasFocus;
        Steps steps;
    };
    const Case cases[] = {{true, {"idle reset"}}, {false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameHasFocus ? "in front" : "behind");
        Steps log;
        FakeScreenSaver saver{log};
        ScreenSaverControls controls{saver};

        controls.keepAwakeTick(c.gameHasFocus);

        EXPECT_EQ(log, c.steps);
    }
}

TEST(ScreenSaverControls, TheInhibitionFollowsTheGamesFocus)
{
    Steps log;
    FakeScreenSaver saver{log};
    ScreenSaverControls controls{saver};

    controls.gameFocusChanged(true);
    controls.gameFocusChanged(false);
    controls.gameFocusChanged(true);

    EXPECT_EQ(log, (Steps{"inhibit", "uninhibit", "inhibit"}));
}

// The focus rules and the input rules drive the idle prevention as the main window wires them:
// ticks reset the idle timer only while the game is in front, and the inhibition follows the
// focus as it changes.
struct Rig
{
    Rig()
    {
        focus.setFocusObserver([this](bool hasFocus) { controls.gameFocusChanged(hasFocus); });
        focus.start();
    }

    void tick()
    {
        log.push_back("tick");
        controls.keepAwakeTick(focus.hasFocus());
    }

    Steps log;
    PresentationRig p;
    FakeScreenSaver saver{log};
    FocusRules focus{p.presentation, p.window, p.channel.movie()};
    PlayerInputRules rules{p.presentation, focus};
    ScreenSaverControls controls{saver};
};

TEST(ScreenSaverControls, TicksKeepTheSystemAwakeOnlyWhileTheGameIsInFront)
{
    Rig rig;
    rig.tick();
    rig.focus.applicationActivated(false);
    rig.tick();
    rig.tick();
    rig.focus.applicationActivated(true);
    rig.tick();
    rig.rules.filter({PlayerInputRules::Input::SuperDown, false});
    rig.tick();
    rig.focus.applicationActivated(false);
    rig.focus.applicationActivated(true);
    rig.tick();

    EXPECT_EQ(rig.log, (Steps{"inhibit", "tick", "idle reset", "uninhibit", "tick", "tick",
                              "inhibit", "tick", "idle reset", "uninhibit", "tick", "uninhibit",
                              "inhibit", "tick", "idle reset"}));
}

} // namespace
