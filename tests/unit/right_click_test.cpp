#include "integration/focus_controls.h"
#include "integration/right_click.h"
#include "tests/fakes/fake_focus_host.h"
#include "tests/fakes/fake_player_windows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;
using Input = RightClickModule2::Input;
using Verdict = RightClickModule2::Verdict;

// The filter's actions and its verdict land in one log, the verdict last ("swallow"/"pass"),
// each action with the flags it sees: "[focus restore ctrl]".
struct Rig
{
    Rig()
    {
        host.probe = [this] {
            return std::string("[") + (focus.AppHasFocus ? "1" : "0") +
                   (focus.RestoreFullscreen ? "1" : "0") + (filter.CtrlKeyDown ? "1" : "0") + "]";
        };
        focus.HookMainWindow();
        player = windows.add("player", true);
        filter.DisableRightClick(windows);
        log.clear();
    }

    Verdict send(Input input, bool autoRepeat = false)
    {
        const Verdict verdict = filter.PlayerWindowProc({input, autoRepeat});
        log.push_back(verdict == Verdict::Swallow ? "swallow" : "pass");
        return verdict;
    }

    Steps log;
    FakeFocusHost host{log};
    FocusControls focus{host};
    FakePlayerWindows windows{log};
    RightClickModule2 filter{host, focus};
    PlayerWindows::Handle player = nullptr;
};

struct FilterCase
{
    const char* name;
    Input input;
    bool fullScreen;
    bool ctrlBefore;
    Steps steps;
    bool ctrlAfter;
    bool appHasFocusAfter;
    bool restoreFullscreenAfter;
};

class Filter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(Filter, SwallowsOrPassesAfterItsActions)
{
    const FilterCase& c = GetParam();
    Rig rig;
    rig.host.isFullScreen = c.fullScreen;
    rig.filter.CtrlKeyDown = c.ctrlBefore;

    rig.send(c.input);

    EXPECT_EQ(rig.log, c.steps);
    EXPECT_EQ(rig.filter.CtrlKeyDown, c.ctrlAfter);
    EXPECT_EQ(rig.focus.AppHasFocus, c.appHasFocusAfter);
    EXPECT_EQ(rig.focus.RestoreFullscreen, c.restoreFullscreenAfter);
}

INSTANTIATE_TEST_SUITE_P(
    RightClickModule2, Filter,
    ::testing::Values(
        FilterCase{"RightDown", Input::RightButtonDown, true, true, {"swallow"}, true, true, false},
        FilterCase{"RightUp", Input::RightButtonUp, true, false, {"swallow"}, false, true, false},
        FilterCase{"RightDoubleClick",
                   Input::RightButtonDoubleClick,
                   false,
                   false,
                   {"swallow"},
                   false,
                   true,
                   false},
        FilterCase{"ContextMenuRequest",
                   Input::ContextMenuRequest,
                   false,
                   false,
                   {"swallow"},
                   false,
                   true,
                   false},
        FilterCase{
            "MenuKeyDown", Input::MenuKeyDown, false, false, {"swallow"}, false, true, false},
        FilterCase{"MenuKeyUp", Input::MenuKeyUp, false, false, {"pass"}, false, true, false},
        FilterCase{"CtrlDown", Input::CtrlDown, false, false, {"swallow"}, true, true, false},
        FilterCase{"CtrlUp", Input::CtrlUp, false, true, {"swallow"}, false, true, false},
        FilterCase{"EnterAlone", Input::EnterDown, true, false, {"pass"}, false, true, false},
        FilterCase{"CtrlEnter",
                   Input::EnterDown,
                   true,
                   true,
                   {"ToggleFullScreen [101]", "pass"},
                   true,
                   true,
                   false},
        FilterCase{"SuperWindowed",
                   Input::SuperDown,
                   false,
                   true,
                   {"call notifyGame(lostFocus) [001]", "pass"},
                   true,
                   false,
                   false},
        FilterCase{"SuperFullscreen",
                   Input::SuperDown,
                   true,
                   false,
                   {"call notifyGame(lostFocus) [000]", "GoWindowMode(true) [000]",
                    "windowState minimized [010]", "pass"},
                   false,
                   false,
                   true},
        FilterCase{"SuperUp", Input::SuperUp, true, false, {"pass"}, false, true, false},
        FilterCase{"AnythingElse", Input::Other, true, true, {"pass"}, true, true, false}),
    [](const ::testing::TestParamInfo<FilterCase>& row) { return row.param.name; });

TEST(RightClickModule2, EachEnterWithCtrlHeldTogglesAutoRepeatIncluded)
{
    Rig rig;
    rig.send(Input::CtrlDown);
    rig.send(Input::CtrlDown, true);
    rig.send(Input::EnterDown);
    rig.send(Input::EnterDown, true);
    rig.send(Input::EnterDown, true);
    rig.send(Input::Other); // Enter's key-up
    rig.send(Input::CtrlUp);
    rig.send(Input::EnterDown);

    EXPECT_EQ(rig.log, (Steps{"swallow", "swallow", "ToggleFullScreen [101]", "pass",
                              "ToggleFullScreen [101]", "pass", "ToggleFullScreen [101]", "pass",
                              "pass", "swallow", "pass"}));
    EXPECT_TRUE(rig.host.isFullScreen);
}

TEST(RightClickModule2, SuperKeyThenDeactivationTellsTheGameTwice)
{
    Rig rig;
    rig.host.isFullScreen = true;
    rig.send(Input::SuperDown);
    rig.focus.MainWindowProc(FocusControls::MainWindowEvent::Deactivated, [&] {
        rig.log.push_back("previous");
        return true;
    });

    EXPECT_EQ(rig.log,
              (Steps{"call notifyGame(lostFocus) [000]", "GoWindowMode(true) [000]",
                     "windowState minimized [010]", "pass", "call notifyGame(lostFocus) [010]",
                     "GoWindowMode(true) [010]", "windowState minimized [010]", "previous"}));
}

TEST(RightClickModule2, HooksTheFirstInputWindowOnceWithCtrlCleared)
{
    Steps log;
    FakeFocusHost host{log};
    FocusControls focus{host};
    FakePlayerWindows windows{log};
    windows.add("frame", false);
    const PlayerWindows::Handle input = windows.add("input", true);
    windows.add("second input", true);
    RightClickModule2 filter{host, focus};
    filter.CtrlKeyDown = true;

    filter.DisableRightClick(windows);
    filter.DisableRightClick(windows);

    EXPECT_EQ(log, (Steps{"ask frame", "ask input", "hook input"}));
    EXPECT_EQ(filter.PlayerWindowHandle, input);
    EXPECT_FALSE(filter.CtrlKeyDown);
}

// The web view makes its input window only once the page loads, after the main window's load.
TEST(RightClickModule2, WithoutAnInputWindowYetTheFirstOneAddedIsHookedWithCtrlCleared)
{
    Steps log;
    FakeFocusHost host{log};
    FocusControls focus{host};
    FakePlayerWindows windows{log};
    windows.add("frame", false);
    RightClickModule2 filter{host, focus};
    filter.CtrlKeyDown = true;

    filter.DisableRightClick(windows);
    EXPECT_EQ(filter.PlayerWindowHandle, nullptr);
    const PlayerWindows::Handle late = windows.detached("late");
    filter.PlayerWindowAdded(late);
    filter.DisableRightClick(windows);

    EXPECT_EQ(log, (Steps{"ask frame", "hook late"}));
    EXPECT_EQ(filter.PlayerWindowHandle, late);
    EXPECT_FALSE(filter.CtrlKeyDown);
}

TEST(RightClickModule2, WindowsAddedBeforeTheFilterStayUnhooked)
{
    Steps log;
    FakeFocusHost host{log};
    FocusControls focus{host};
    FakePlayerWindows windows{log};
    RightClickModule2 filter{host, focus};

    filter.PlayerWindowAdded(windows.add("input", true));

    EXPECT_TRUE(log.empty());
}

TEST(RightClickModule2, ANewInputWindowAfterARestartIsHookedWithCtrlKept)
{
    Rig rig;
    rig.send(Input::CtrlDown);
    rig.log.clear();

    rig.filter.PlayerWindowAdded(rig.windows.detached("restarted"));

    EXPECT_EQ(rig.log, Steps{"hook restarted"});
    EXPECT_EQ(rig.filter.PlayerWindowHandle, rig.player);
    EXPECT_TRUE(rig.filter.CtrlKeyDown);
}

} // namespace
