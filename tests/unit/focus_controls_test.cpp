#include "integration/focus_controls.h"
#include "tests/fakes/fake_focus_host.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;
using Event = FocusControls::MainWindowEvent;
using WindowState = FocusHost::WindowState;

// Every call to the main window lands in one log with the focus flags it sees
// ("[focus restore]"), and the window system's own handling comes last as "previous".
struct Rig
{
    Rig()
    {
        host.probe = [this] {
            return std::string("[") + (focus.AppHasFocus ? "1" : "0") +
                   (focus.RestoreFullscreen ? "1" : "0") + "]";
        };
        focus.HookMainWindow();
        log.clear();
    }

    bool send(Event event)
    {
        return focus.MainWindowProc(event, [this] {
            log.push_back("previous");
            return previousResult;
        });
    }

    /// A change of the window's size or state, as the session hands it in.
    bool resizeRoad()
    {
        log.push_back("resize");
        return focus.RestoreFullscreenIfDue();
    }

    Steps log;
    FakeFocusHost host{log};
    FocusControls focus{host};
    bool previousResult = true;
};

struct ActivationCase
{
    const char* name;
    bool fullScreen;
    WindowState state;
    bool restoreFullscreen;
    Event event;
    Steps steps;
    bool appHasFocusAfter;
    bool restoreFullscreenAfter;
};

class Activation : public ::testing::TestWithParam<ActivationCase>
{
};

TEST_P(Activation, NoticeThenPresentationThenPrevious)
{
    const ActivationCase& c = GetParam();
    Rig rig;
    rig.host.isFullScreen = c.fullScreen;
    rig.host.state = c.state;
    rig.focus.RestoreFullscreen = c.restoreFullscreen;
    rig.focus.AppHasFocus = c.event != Event::Activated;

    EXPECT_TRUE(rig.send(c.event));

    EXPECT_EQ(rig.log, c.steps);
    EXPECT_EQ(rig.focus.AppHasFocus, c.appHasFocusAfter);
    EXPECT_EQ(rig.focus.RestoreFullscreen, c.restoreFullscreenAfter);
}

INSTANTIATE_TEST_SUITE_P(
    FocusControls, Activation,
    ::testing::Values(ActivationCase{"WindowedLosesFocus",
                                     false,
                                     WindowState::Normal,
                                     false,
                                     Event::Deactivated,
                                     {"call notifyGame(lostFocus) [00]", "previous"},
                                     false,
                                     false},
                      ActivationCase{"WindowedGainsFocus",
                                     false,
                                     WindowState::Normal,
                                     false,
                                     Event::Activated,
                                     {"call notifyGame(gainedFocus) [10]", "previous"},
                                     true,
                                     false},
                      ActivationCase{"FullscreenLosesFocus",
                                     true,
                                     WindowState::Normal,
                                     false,
                                     Event::Deactivated,
                                     {"call notifyGame(lostFocus) [00]", "GoWindowMode(true) [00]",
                                      "windowState minimized [01]", "previous"},
                                     false,
                                     true},
                      ActivationCase{
                          "BackWhileNormal",
                          true,
                          WindowState::Normal,
                          true,
                          Event::Activated,
                          {"call notifyGame(gainedFocus) [11]", "GoFullScreen [11]", "previous"},
                          true,
                          false},
                      // The resize road takes this one, once the window is restored.
                      ActivationCase{"BackWhileMinimized",
                                     true,
                                     WindowState::Minimized,
                                     true,
                                     Event::Activated,
                                     {"call notifyGame(gainedFocus) [11]", "previous"},
                                     true,
                                     true},
                      ActivationCase{"BackWhileMaximized",
                                     true,
                                     WindowState::Maximized,
                                     true,
                                     Event::Activated,
                                     {"call notifyGame(gainedFocus) [11]", "previous"},
                                     true,
                                     true},
                      ActivationCase{"ActivationWithoutTheFlagChangesNoPresentation",
                                     false,
                                     WindowState::Normal,
                                     false,
                                     Event::Activated,
                                     {"call notifyGame(gainedFocus) [10]", "previous"},
                                     true,
                                     false},
                      ActivationCase{"OtherEventsOnlyPassOn",
                                     true,
                                     WindowState::Normal,
                                     true,
                                     Event::Other,
                                     {"previous"},
                                     true,
                                     true}),
    [](const ::testing::TestParamInfo<ActivationCase>& row) { return row.param.name; });

TEST(FocusControls, PassesOnWhatTheWindowSystemAnswers)
{
    Rig rig;
    rig.previousResult = false;
    EXPECT_FALSE(rig.send(Event::Deactivated));
    rig.previousResult = true;
    EXPECT_TRUE(rig.send(Event::Activated));
}

TEST(FocusControls, HandlesEventsOnlyWhileHooked)
{
    Steps log;
    FakeFocusHost host{log};
    host.isFullScreen = true;
    FocusControls focus{host};
    const auto send = [&](Event event) {
        return focus.MainWindowProc(event, [&] {
            log.push_back("previous");
            return true;
        });
    };

    send(Event::Deactivated);
    EXPECT_EQ(log, Steps{"previous"});
    EXPECT_FALSE(focus.AppHasFocus);

    focus.RestoreFullscreen = true;
    focus.HookMainWindow();
    EXPECT_TRUE(focus.AppHasFocus);
    EXPECT_FALSE(focus.RestoreFullscreen);

    send(Event::Deactivated);
    focus.UnhookMainWindow();
    log.clear();
    send(Event::Activated);
    EXPECT_EQ(log, Steps{"previous"});
    EXPECT_FALSE(focus.AppHasFocus);
    EXPECT_TRUE(focus.RestoreFullscreen);
}

TEST(FocusControls, EachDeactivationInFullscreenLeavesItAgain)
{
    Rig rig;
    rig.host.isFullScreen = true;
    rig.send(Event::Deactivated);
    rig.send(Event::Deactivated);
    EXPECT_EQ(rig.log,
              (Steps{"call notifyGame(lostFocus) [00]", "GoWindowMode(true) [00]",
                     "windowState minimized [01]", "previous", "call notifyGame(lostFocus) [01]",
                     "GoWindowMode(true) [01]", "windowState minimized [01]", "previous"}));
}

// Fullscreen comes back exactly once, whichever road runs first.
TEST(FocusControls, RestoredWindowTakesFullscreenUpOnceThenActivationDoesNothing)
{
    Rig rig;
    rig.host.isFullScreen = true;
    rig.send(Event::Deactivated);
    rig.log.clear();

    rig.send(Event::Activated); // still minimized: nothing but the notice
    rig.host.state = WindowState::Normal;
    rig.resizeRoad();
    rig.send(Event::Activated);

    EXPECT_EQ(rig.log,
              (Steps{"call notifyGame(gainedFocus) [11]", "previous", "resize", "GoFullScreen [11]",
                     "call notifyGame(gainedFocus) [10]", "previous"}));
    EXPECT_FALSE(rig.focus.RestoreFullscreen);
}

TEST(FocusControls, ActivationRoadLeavesNothingForTheResizeRoad)
{
    Rig rig;
    rig.host.isFullScreen = true;
    rig.send(Event::Deactivated);
    rig.host.state = WindowState::Normal; // the window manager restored it without a resize
    rig.log.clear();

    rig.send(Event::Activated);
    rig.resizeRoad();

    EXPECT_EQ(rig.log, (Steps{"call notifyGame(gainedFocus) [11]", "GoFullScreen [11]", "previous",
                              "resize"}));
}

// A window system may report the window normal for a moment after it was minimized (the state
// of the fullscreen it left arriving late): behind another program, that is no return.
TEST(FocusControls, AWindowReportedNormalWhileTheGameIsBehindStaysOutOfFullscreen)
{
    Rig rig;
    rig.host.isFullScreen = true;
    rig.send(Event::Deactivated);
    rig.host.state = WindowState::Normal;
    rig.log.clear();

    EXPECT_TRUE(rig.resizeRoad());
    EXPECT_TRUE(rig.focus.RestoreFullscreen);
    rig.send(Event::Activated);

    EXPECT_EQ(rig.log, (Steps{"resize", "call notifyGame(gainedFocus) [11]", "GoFullScreen [11]",
                              "previous"}));
    EXPECT_FALSE(rig.focus.RestoreFullscreen);
}

TEST(FocusControls, ARefusedReturnToFullscreenKeepsTheFlagForTheNextChange)
{
    Rig rig;
    rig.host.isFullScreen = true;
    rig.send(Event::Deactivated);
    rig.send(Event::Activated); // still minimized: nothing but the notice
    rig.host.state = WindowState::Normal;
    rig.host.refuseFullScreen = true;
    rig.log.clear();

    EXPECT_FALSE(rig.resizeRoad());
    EXPECT_TRUE(rig.focus.RestoreFullscreen);
    rig.host.refuseFullScreen = false;
    EXPECT_TRUE(rig.resizeRoad());

    EXPECT_EQ(rig.log, (Steps{"resize", "GoFullScreen [11]", "resize", "GoFullScreen [11]"}));
    EXPECT_FALSE(rig.focus.RestoreFullscreen);
}

TEST(FocusControls, ActivationDuringGoFullScreenWaitsItOut)
{
    Rig rig;
    rig.host.isFullScreen = true;
    rig.send(Event::Deactivated);
    rig.send(Event::Activated); // still minimized: nothing but the notice
    rig.host.state = WindowState::Normal;
    rig.host.duringGoFullScreen = [&] { rig.send(Event::Activated); };
    rig.log.clear();

    rig.resizeRoad();

    EXPECT_EQ(rig.log, (Steps{"resize", "GoFullScreen [11]", "call notifyGame(gainedFocus) [11]",
                              "previous"}));
    EXPECT_FALSE(rig.focus.RestoreFullscreen);
}

} // namespace
