#include "integration/focus_rules.h"
#include "integration/player_input_rules.h"
#include "tests/fakes/fake_player_windows.h"
#include "tests/fakes/presentation_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;
using Input = PlayerInputRules::Input;
using Verdict = PlayerInputRules::Verdict;
using State = GameWindow::State;

// The rules in front of an input window, over focus rules and a real presentation. What the
// rules set off shows in the movie's calls: the presentation tells the movie of each switch, the
// focus rules tell it of a focus loss.
struct Rig
{
    explicit Rig(bool fullScreen = false)
    {
        if (fullScreen)
            p.startFullScreen();
        focus.start();
        player = windows.add("player", true);
        rules.install(windows);
        p.log.clear();
        p.player.documents.clear();
    }

    Verdict send(Input input, bool autoRepeat = false) { return rules.filter({input, autoRepeat}); }

    PresentationRig p;
    FocusRules focus{p.presentation, p.window, p.channel.movie()};
    FakePlayerWindows windows{p.log};
    PlayerInputRules rules{p.presentation, focus};
    PlayerWindows::Handle player = nullptr;
};

const std::string ToFullScreen = "SwitchFullscreenMarker(true)";
const std::string ToWindowed = "SwitchFullscreenMarker(false)";
const std::string Lost = "notifyGame(lostFocus)";

struct FilterCase
{
    const char* name;
    Input input;
    bool fullScreen;
    bool ctrlBefore;
    Verdict verdict;
    Steps movieCalls;
    bool ctrlAfter;
    bool fullScreenAfter;
    bool hasFocusAfter;
    bool dueAfter;
};

class Filter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(Filter, SwallowsOrPassesAfterItsActions)
{
    const FilterCase& c = GetParam();
    Rig rig(c.fullScreen);
    if (c.ctrlBefore)
        rig.send(Input::CtrlDown);

    EXPECT_EQ(rig.send(c.input), c.verdict);

    EXPECT_EQ(rig.p.player.calls(), c.movieCalls);
    EXPECT_EQ(rig.rules.ctrlHeld(), c.ctrlAfter);
    EXPECT_EQ(rig.p.presentation.fullScreen(), c.fullScreenAfter);
    EXPECT_EQ(rig.focus.hasFocus(), c.hasFocusAfter);
    EXPECT_EQ(rig.focus.fullScreenDue(), c.dueAfter);
    EXPECT_EQ(rig.p.window.windowState, c.dueAfter ? State::Minimized : State::Normal);
}

constexpr Verdict Swallow = Verdict::Swallow;
constexpr Verdict Pass = Verdict::Pass;

INSTANTIATE_TEST_SUITE_P(
    PlayerInputRules, Filter,
    ::testing::Values(
        FilterCase{
            "RightDown", Input::RightButtonDown, true, true, Swallow, {}, true, true, true, false},
        FilterCase{
            "RightUp", Input::RightButtonUp, true, false, Swallow, {}, false, true, true, false},
        FilterCase{"RightDoubleClick",
                   Input::RightButtonDoubleClick,
                   false,
                   false,
                   Swallow,
                   {},
                   false,
                   false,
                   true,
                   false},
        FilterCase{"ContextMenuRequest",
                   Input::ContextMenuRequest,
                   false,
                   false,
                   Swallow,
                   {},
                   false,
                   false,
                   true,
                   false},
        FilterCase{"MenuKeyDown",
                   Input::MenuKeyDown,
                   false,
                   false,
                   Swallow,
                   {},
                   false,
                   false,
                   true,
                   false},
        FilterCase{
            "MenuKeyUp", Input::MenuKeyUp, false, false, Pass, {}, false, false, true, false},
        FilterCase{
            "CtrlDown", Input::CtrlDown, false, false, Swallow, {}, true, false, true, false},
        FilterCase{"CtrlUp", Input::CtrlUp, false, true, Swallow, {}, false, false, true, false},
        FilterCase{"EnterAlone", Input::EnterDown, true, false, Pass, {}, false, true, true, false},
        FilterCase{"CtrlEnterInFullscreen",
                   Input::EnterDown,
                   true,
                   true,
                   Pass,
                   {ToWindowed},
                   true,
                   false,
                   true,
                   false},
        FilterCase{"CtrlEnterWindowed",
                   Input::EnterDown,
                   false,
                   true,
                   Pass,
                   {ToFullScreen},
                   true,
                   true,
                   true,
                   false},
        FilterCase{"SuperWindowed",
                   Input::SuperDown,
                   false,
                   true,
                   Pass,
                   {Lost},
                   true,
                   false,
                   false,
                   false},
        FilterCase{"SuperFullscreen",
                   Input::SuperDown,
                   true,
                   false,
                   Pass,
                   {Lost},
                   false,
                   true,
                   false,
                   true},
        FilterCase{"SuperUp", Input::SuperUp, true, false, Pass, {}, false, true, true, false},
        FilterCase{"AnythingElse", Input::Other, true, true, Pass, {}, true, true, true, false}),
    [](const ::testing::TestParamInfo<FilterCase>& row) { return row.param.name; });

// A held Enter repeats its key-down; the presentation switches on the press only, and every
// key-down still reaches the movie.
TEST(PlayerInputRules, CtrlEnterSwitchesOncePerPressOfEnter)
{
    Rig rig{true};
    rig.send(Input::CtrlDown);
    rig.send(Input::CtrlDown, true);
    Steps verdicts;
    const auto enter = [&](bool autoRepeat) {
        verdicts.push_back(rig.send(Input::EnterDown, autoRepeat) == Pass ? "pass" : "swallow");
    };
    enter(false);
    for (int repeat = 0; repeat < 30; ++repeat)
        enter(true);
    EXPECT_EQ(rig.p.player.calls(), (Steps{ToWindowed}));
    EXPECT_FALSE(rig.p.presentation.fullScreen());

    // Released and pressed again with Ctrl still down: the next press switches back.
    rig.send(Input::Other); // Enter's key-up
    enter(false);
    enter(true);
    EXPECT_EQ(rig.p.player.calls(), (Steps{ToWindowed, ToFullScreen}));

    // Without Ctrl, Enter is only the movie's.
    rig.send(Input::CtrlUp);
    enter(false);
    EXPECT_EQ(rig.p.player.calls(), (Steps{ToWindowed, ToFullScreen}));
    EXPECT_TRUE(rig.p.presentation.fullScreen());
    EXPECT_EQ(verdicts, Steps(verdicts.size(), "pass"));
}

// The Super key and the deactivation that follows it are two losses: each tells the game and
// hands the display back.
TEST(PlayerInputRules, SuperKeyThenDeactivationTellsTheGameTwice)
{
    Rig rig(true);
    rig.send(Input::SuperDown);
    rig.focus.applicationActivated(false);

    const std::string handBack = "display request 1280x1024 32bit 60Hz";
    EXPECT_EQ(rig.p.log, (Steps{"call notifyGame(lostFocus)", handBack, "state minimized",
                                "call notifyGame(lostFocus)", handBack}));
    EXPECT_TRUE(rig.focus.fullScreenDue());
}

// The rules, the focus rules and a presentation, without an input window yet.
struct Bare
{
    PresentationRig p;
    FocusRules focus{p.presentation, p.window, p.channel.movie()};
    FakePlayerWindows windows{p.log};
    PlayerInputRules rules{p.presentation, focus};
};

TEST(PlayerInputRules, HooksTheFirstInputWindowOnceWithCtrlCleared)
{
    Bare bare;
    bare.windows.add("frame", false);
    const PlayerWindows::Handle input = bare.windows.add("input", true);
    bare.windows.add("second input", true);
    bare.rules.filter({Input::CtrlDown, false});

    bare.rules.install(bare.windows);
    bare.rules.install(bare.windows);

    EXPECT_EQ(bare.p.log, (Steps{"ask frame", "ask input", "hook input"}));
    EXPECT_EQ(bare.rules.inputWindow(), input);
    EXPECT_FALSE(bare.rules.ctrlHeld());
}

// The web view makes its input window only once the page loads, after the main window's load.
TEST(PlayerInputRules, WithoutAnInputWindowYetTheFirstOneAddedIsHookedWithCtrlCleared)
{
    Bare bare;
    bare.windows.add("frame", false);
    bare.rules.filter({Input::CtrlDown, false});

    bare.rules.install(bare.windows);
    EXPECT_EQ(bare.rules.inputWindow(), nullptr);
    const PlayerWindows::Handle late = bare.windows.detached("late");
    bare.rules.windowAdded(late);
    bare.rules.install(bare.windows);

    EXPECT_EQ(bare.p.log, (Steps{"ask frame", "hook late"}));
    EXPECT_EQ(bare.rules.inputWindow(), late);
    EXPECT_FALSE(bare.rules.ctrlHeld());
}

TEST(PlayerInputRules, WindowsAddedBeforeInstallStayUnhooked)
{
    Bare bare;

    bare.rules.windowAdded(bare.windows.add("input", true));

    EXPECT_TRUE(bare.p.log.empty());
    EXPECT_EQ(bare.rules.inputWindow(), nullptr);
}

TEST(PlayerInputRules, ANewInputWindowAfterARestartIsHookedWithCtrlKept)
{
    Rig rig;
    rig.send(Input::CtrlDown);

    rig.rules.windowAdded(rig.windows.detached("restarted"));

    EXPECT_EQ(rig.p.log, Steps{"hook restarted"});
    EXPECT_EQ(rig.rules.inputWindow(), rig.player);
    EXPECT_TRUE(rig.rules.ctrlHeld());
}

} // namespace
