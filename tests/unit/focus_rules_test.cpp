#include "integration/focus_rules.h"
#include "tests/fakes/presentation_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;
using State = GameWindow::State;

Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string Lost = "call notifyGame(lostFocus)";
const std::string Gained = "call notifyGame(gainedFocus)";
// The user's 1280x1024 asked for again: the display handed back.
const std::string HandBack = "display request 1280x1024 32bit 60Hz";
const std::string Minimize = "state minimized";
// Fullscreen taken up from the user's mode, every step of it.
const Steps Enter = {"display query",
                     "display request 1024x768 32bit 60Hz",
                     "titleBar off",
                     "outerWidth 1024",
                     "outerHeight 798",
                     "move 0,0",
                     "fullScreenState on",
                     "placePlayer 0,0 1024x768",
                     "call SwitchFullscreenMarker(true)"};

// The focus rules over a real presentation; every display step, window step and call to the
// movie lands in the rig's one log.
struct Rig
{
    explicit Rig(bool fullScreen)
    {
        if (fullScreen)
            p.startFullScreen();
        focus.start();
        p.log.clear();
    }

    /// A change of the window's size or state, as the session hands it in.
    void resizeRoad()
    {
        p.log.push_back("resize");
        focus.restoreFullScreenIfDue();
    }

    /// Minimized out of fullscreen on a focus loss, with the window then in this state.
    void leaveFullScreen(State stateAfter)
    {
        focus.applicationActivated(false);
        p.window.windowState = stateAfter;
        p.log.clear();
    }

    PresentationRig p;
    FocusRules focus{p.presentation, p.window, p.channel.movie()};
};

// Where the game stands when the activation change comes.
enum class Before
{
    WindowedInFront,
    WindowedBehind,
    FullScreenInFront,
    // Minimized out of fullscreen on a focus loss: fullscreen is due.
    LeftFullScreen,
};

struct ActivationCase
{
    const char* name;
    Before before;
    State stateAtEvent;
    bool active;
    Steps steps;
    bool hasFocusAfter;
    bool dueAfter;
};

class Activation : public ::testing::TestWithParam<ActivationCase>
{
};

TEST_P(Activation, NoticeFirstThenThePresentation)
{
    const ActivationCase& c = GetParam();
    Rig rig(c.before == Before::FullScreenInFront || c.before == Before::LeftFullScreen);
    if (c.before == Before::WindowedBehind || c.before == Before::LeftFullScreen)
        rig.focus.applicationActivated(false);
    rig.p.window.windowState = c.stateAtEvent;
    rig.p.log.clear();

    rig.focus.applicationActivated(c.active);

    EXPECT_EQ(rig.p.log, c.steps);
    EXPECT_EQ(rig.focus.hasFocus(), c.hasFocusAfter);
    EXPECT_EQ(rig.focus.fullScreenDue(), c.dueAfter);
}

INSTANTIATE_TEST_SUITE_P(
    FocusRules, Activation,
    ::testing::Values(
        ActivationCase{"WindowedLosesFocus",
                       Before::WindowedInFront,
                       State::Normal,
                       false,
                       {Lost},
                       false,
                       false},
        ActivationCase{"WindowedGainsFocus",
                       Before::WindowedBehind,
                       State::Normal,
                       true,
                       {Gained},
                       true,
                       false},
        ActivationCase{"FullscreenLosesFocus",
                       Before::FullScreenInFront,
                       State::Normal,
                       false,
                       {Lost, HandBack, Minimize},
                       false,
                       true},
        // Without a loss before, nothing is due: an activation in fullscreen only tells the game.
        ActivationCase{"FullscreenGainsFocusWithNothingDue",
                       Before::FullScreenInFront,
                       State::Normal,
                       true,
                       {Gained},
                       true,
                       false},
        ActivationCase{"BackWhileNormal", Before::LeftFullScreen, State::Normal, true,
                       Steps{Gained} + Enter, true, false},
        // The resize road takes these, once the window is restored.
        ActivationCase{"BackWhileMinimized",
                       Before::LeftFullScreen,
                       State::Minimized,
                       true,
                       {Gained},
                       true,
                       true},
        ActivationCase{"BackWhileMaximized",
                       Before::LeftFullScreen,
                       State::Maximized,
                       true,
                       {Gained},
                       true,
                       true}),
    [](const ::testing::TestParamInfo<ActivationCase>& row) { return row.param.name; });

TEST(FocusRules, HandlesActivationOnlyWhileStarted)
{
    PresentationRig p;
    p.startFullScreen();
    FocusRules focus{p.presentation, p.window, p.channel.movie()};

    focus.applicationActivated(false);
    EXPECT_TRUE(p.log.empty());
    EXPECT_FALSE(focus.hasFocus());

    focus.start();
    EXPECT_TRUE(focus.hasFocus());
    focus.applicationActivated(false);
    ASSERT_TRUE(focus.fullScreenDue());

    focus.stop();
    p.window.windowState = State::Normal;
    p.log.clear();
    focus.applicationActivated(true);
    EXPECT_TRUE(p.log.empty());
    EXPECT_FALSE(focus.hasFocus());
    EXPECT_TRUE(focus.fullScreenDue());

    // A new start forgets what was due: the window's next change takes nothing up.
    focus.start();
    EXPECT_TRUE(focus.hasFocus());
    EXPECT_FALSE(focus.fullScreenDue());
    focus.restoreFullScreenIfDue();
    EXPECT_TRUE(p.log.empty());
}

// The idle prevention hangs on the observer: it hears every change, after the rules have run.
TEST(FocusRules, TheObserverHearsEachChangeAfterTheRules)
{
    PresentationRig p;
    p.startFullScreen();
    FocusRules focus{p.presentation, p.window, p.channel.movie()};
    focus.setFocusObserver(
        [&](bool hasFocus) { p.log.push_back(hasFocus ? "observer in" : "observer out"); });

    focus.applicationActivated(false); // not started: unheard
    focus.start();
    focus.applicationActivated(false);
    p.window.windowState = State::Normal;
    focus.applicationActivated(true);

    EXPECT_EQ(p.log, (Steps{"observer in", Lost, HandBack, Minimize, "observer out", Gained} +
                      Enter + Steps{"observer in"}));
}

TEST(FocusRules, EachDeactivationInFullscreenHandsTheDisplayBackAgain)
{
    Rig rig(true);
    rig.focus.applicationActivated(false);
    rig.focus.applicationActivated(false);

    // The window is minimized already the second time: the fake notes no change of state.
    EXPECT_EQ(rig.p.log, (Steps{Lost, HandBack, Minimize, Lost, HandBack}));
    EXPECT_TRUE(rig.focus.fullScreenDue());
}

TEST(FocusRules, WhereTheGameIsShownOnlyFullScreenAFocusLossLeavesTheWindowInPlace)
{
    Rig rig(false);
    rig.p.display.windowed = false;
    rig.p.startFullScreen();
    rig.focus.applicationActivated(false);
    rig.p.window.windowState = State::Normal;
    rig.focus.applicationActivated(true);
    rig.resizeRoad();

    EXPECT_EQ(rig.p.log, (Steps{Lost, Gained, "resize"}));
    EXPECT_FALSE(rig.focus.fullScreenDue());
    EXPECT_TRUE(rig.p.presentation.fullScreen());
}

// Fullscreen comes back exactly once, whichever road runs first.
TEST(FocusRules, RestoredWindowTakesFullscreenUpOnceThenActivationDoesNothing)
{
    Rig rig(true);
    rig.leaveFullScreen(State::Minimized);

    rig.focus.applicationActivated(true); // still minimized: nothing but the notice
    rig.p.window.windowState = State::Normal;
    rig.resizeRoad();
    rig.focus.applicationActivated(true);

    EXPECT_EQ(rig.p.log, (Steps{Gained, "resize"} + Enter + Steps{Gained}));
    EXPECT_FALSE(rig.focus.fullScreenDue());
}

TEST(FocusRules, ActivationRoadLeavesNothingForTheResizeRoad)
{
    Rig rig(true);
    rig.leaveFullScreen(State::Normal); // the window manager restored it without a resize

    rig.focus.applicationActivated(true);
    rig.resizeRoad();

    EXPECT_EQ(rig.p.log, Steps{Gained} + Enter + Steps{"resize"});
}

// A window system may report the window normal for a moment after it was minimized (the state
// of the fullscreen it left arriving late): behind another program, that is no return.
TEST(FocusRules, AWindowReportedNormalWhileTheGameIsBehindStaysOutOfFullscreen)
{
    Rig rig(true);
    rig.leaveFullScreen(State::Normal);

    rig.resizeRoad();
    EXPECT_TRUE(rig.focus.fullScreenDue());
    rig.focus.applicationActivated(true);

    EXPECT_EQ(rig.p.log, (Steps{"resize", Gained} + Enter));
    EXPECT_FALSE(rig.focus.fullScreenDue());
}

// A window system that reports the switch's own changes of the window at once hands them to
// the resize road in the middle of the switch. That road must find nothing due: a second
// switch would query the display while it shows the game's mode, and take that for the user's.
TEST(FocusRules, AChangeReportedDuringTheReturnStartsNoSecondSwitch)
{
    Rig rig(true);
    rig.leaveFullScreen(State::Minimized);
    rig.focus.applicationActivated(true); // still minimized: nothing but the notice
    rig.p.window.windowState = State::Normal;
    const int queriesBefore = rig.p.display.queries;
    int changesReported = 0;
    bool inside = false;
    rig.p.window.duringStep = [&](const std::string&) {
        // One level deep: a second switch, should one start, runs to its end and is counted.
        if (inside)
            return;
        inside = true;
        ++changesReported;
        rig.focus.restoreFullScreenIfDue();
        inside = false;
    };

    rig.focus.restoreFullScreenIfDue();

    EXPECT_EQ(rig.p.display.queries - queriesBefore, 1);
    EXPECT_GT(changesReported, 0);
    EXPECT_FALSE(rig.focus.fullScreenDue());
}

// An activation that arrives in the middle of the switch is told to the game and starts no
// second switch.
TEST(FocusRules, AnActivationDuringTheReturnOnlyTellsTheGame)
{
    Rig rig(true);
    rig.leaveFullScreen(State::Minimized);
    rig.focus.applicationActivated(true); // still minimized: nothing but the notice
    rig.p.window.windowState = State::Normal;
    bool activated = false;
    rig.p.window.duringStep = [&](const std::string& step) {
        if (step != "fullScreenState" || activated)
            return;
        activated = true;
        rig.focus.applicationActivated(true);
    };
    rig.p.log.clear();

    rig.resizeRoad();

    EXPECT_EQ(rig.p.log, (Steps{"resize", "display query", "display request 1024x768 32bit 60Hz",
                                "titleBar off", "outerWidth 1024", "outerHeight 798", "move 0,0",
                                "fullScreenState on", Gained, "placePlayer 0,0 1024x768",
                                "call SwitchFullscreenMarker(true)"}));
    EXPECT_FALSE(rig.focus.fullScreenDue());
}

} // namespace

TEST(FocusRules, AMovieThatStartsAgainHearsWhetherTheGameIsInFront)
{
    for (const bool inFront : {true, false}) {
        SCOPED_TRACE(inFront ? "in front" : "behind");
        Rig rig(true);
        if (!inFront)
            rig.leaveFullScreen(State::Minimized);
        rig.p.log.clear();

        rig.focus.tellMovie();

        // Only the notice: the window and the display stay as they are.
        EXPECT_EQ(rig.p.log, Steps{inFront ? Gained : Lost});
        EXPECT_EQ(rig.focus.fullScreenDue(), !inFront);
    }
}
