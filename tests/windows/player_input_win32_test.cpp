// The player window's messages through the real Win32 filter: windows made here stand for the
// player control's, and what reaches the player is what its own procedure receives.

#include "integration/focus_rules.h"
#include "integration/player_input_rules.h"
#include "integration/player_input_win32.h"
#include "tests/fakes/presentation_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using Input = PlayerInputRules::Input;

TEST(PlayerInputOf, TellsTheFiltersMessagesApart)
{
    struct Case
    {
        const char* label;
        UINT message;
        WPARAM key;
        LPARAM lParam;
        Input input;
        bool autoRepeat;
    };
    const LPARAM repeat = LPARAM{1} << 30;
    const Case cases[] = {
        {"right down", WM_RBUTTONDOWN, MK_RBUTTON, 0, Input::RightButtonDown, false},
        {"right up", WM_RBUTTONUP, 0, 0, Input::RightButtonUp, false},
        {"right double", WM_RBUTTONDBLCLK, 0, 0, Input::RightButtonDoubleClick, false},
        {"context menu", WM_CONTEXTMENU, 0, -1, Input::ContextMenuRequest, false},
        {"menu key down", WM_KEYDOWN, VK_APPS, 0, Input::MenuKeyDown, false},
        {"menu key up", WM_KEYUP, VK_APPS, 0, Input::MenuKeyUp, false},
        {"ctrl down", WM_KEYDOWN, VK_CONTROL, 0, Input::CtrlDown, false},
        {"left ctrl down", WM_KEYDOWN, VK_LCONTROL, 0, Input::CtrlDown, false},
        {"right ctrl up", WM_KEYUP, VK_RCONTROL, 0, Input::CtrlUp, false},
        {"ctrl up", WM_KEYUP, VK_CONTROL, 0, Input::CtrlUp, false},
        {"enter down", WM_KEYDOWN, VK_RETURN, 0, Input::EnterDown, false},
        {"enter repeated", WM_KEYDOWN, VK_RETURN, repeat, Input::EnterDown, true},
        {"enter up", WM_KEYUP, VK_RETURN, 0, Input::Other, false},
        {"left windows down", WM_KEYDOWN, VK_LWIN, 0, Input::SuperDown, false},
        {"right windows down", WM_KEYDOWN, VK_RWIN, 0, Input::SuperDown, false},
        {"left windows up", WM_KEYUP, VK_LWIN, 0, Input::SuperUp, false},
        {"letter", WM_KEYDOWN, 'A', 0, Input::Other, false},
        {"space", WM_KEYDOWN, VK_SPACE, 0, Input::Other, false},
        {"left down", WM_LBUTTONDOWN, MK_LBUTTON, 0, Input::Other, false},
        {"wheel", WM_MOUSEWHEEL, 0, 0, Input::Other, false},
        {"character", WM_CHAR, 'a', 0, Input::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const PlayerInputRules::Event event = playerInputOf(c.message, c.key, c.lParam);
        EXPECT_EQ(event.input, c.input);
        EXPECT_EQ(event.autoRepeat, c.autoRepeat);
    }
}

// What the player's own procedure received, one line per message.
std::vector<std::string>* g_reached = nullptr;

LRESULT CALLBACK playerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_reached &&
        (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_LBUTTONDOWN ||
         message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CONTEXTMENU))
        g_reached->push_back(std::to_string(message) + ":" + std::to_string(wParam));
    // A result of its own, so that a message passed on shows that its result came back.
    if (message == WM_KEYDOWN)
        return 7;
    return DefWindowProcW(window, message, wParam, lParam);
}

ATOM registerClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    return RegisterClassW(&windowClass);
}

class PlayerWindowRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerClass(L"QuillmoorTestMain", DefWindowProcW);
        registerClass(L"QuillmoorTestOther", DefWindowProcW);
        registerClass(L"MacromediaFlashPlayerActiveX", playerProc);
        registerClass(L"Shell ATL:1", DefWindowProcW);
        main = CreateWindowExW(0, L"QuillmoorTestMain", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                               300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(main, nullptr);
        g_reached = &reached;
    }
    void TearDown() override
    {
        g_reached = nullptr;
        if (main)
            DestroyWindow(main);
    }

    HWND child(HWND parent, const wchar_t* className)
    {
        return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }

    std::vector<std::string> reached;
    PresentationRig p;
    FocusRules focus{p.presentation, p.window, p.channel.movie()};
    PlayerInputRules rules{p.presentation, focus};
    HWND main = nullptr;
};

TEST_F(PlayerWindowRig, TheFirstPlayerWindowAmongTheDescendantsGetsTheFilter)
{
    // A look-alike comes first: a class that merely holds "ATL:". (Window classes ignore
    // letter case on Windows, so a class spelled in other capitals is the player's own class.)
    child(main, L"Shell ATL:1");
    const HWND holder = child(main, L"QuillmoorTestOther");
    const HWND player = child(holder, L"MacromediaFlashPlayerActiveX");
    const HWND later = child(main, L"MacromediaFlashPlayerActiveX");
    PlayerWindowsWin32 windows(main, rules);
    rules.install(windows);
    EXPECT_EQ(rules.inputWindow(), player);

    SendMessageW(later, WM_RBUTTONDOWN, MK_RBUTTON, 0);
    EXPECT_EQ(reached.size(), 1u) << "only the first player window is filtered";
}

TEST_F(PlayerWindowRig, SwallowsWhatTheFilterSaysAndPassesTheRestWithItsResult)
{
    const HWND player = child(main, L"MacromediaFlashPlayerActiveX");
    PlayerWindowsWin32 windows(main, rules);
    focus.start();
    rules.install(windows);
    ASSERT_EQ(rules.inputWindow(), player);
    // Hooking again keeps one filter: a message passed on reaches the player once.
    windows.hookPlayerWindow(player);

    struct Step
    {
        const char* label;
        UINT message;
        WPARAM key;
        bool reaches;
        // What the movie heard: a switch of the presentation, a focus loss.
        std::vector<std::string> movieCalls;
    };
    const Step steps[] = {
        {"right down", WM_RBUTTONDOWN, MK_RBUTTON, false, {}},
        {"right up", WM_RBUTTONUP, 0, false, {}},
        {"context menu", WM_CONTEXTMENU, 0, false, {}},
        {"left down", WM_LBUTTONDOWN, MK_LBUTTON, true, {}},
        {"menu key down", WM_KEYDOWN, VK_APPS, false, {}},
        {"menu key up", WM_KEYUP, VK_APPS, true, {}},
        {"enter without ctrl", WM_KEYDOWN, VK_RETURN, true, {}},
        {"ctrl down", WM_KEYDOWN, VK_CONTROL, false, {}},
        {"enter with ctrl", WM_KEYDOWN, VK_RETURN, true, {"SwitchFullscreenMarker(true)"}},
        {"ctrl up", WM_KEYUP, VK_CONTROL, false, {}},
        {"enter after ctrl", WM_KEYDOWN, VK_RETURN, true, {}},
        // Ctrl+Enter took the game into fullscreen: the Windows key leaves it.
        {"windows key", WM_KEYDOWN, VK_LWIN, true, {"notifyGame(lostFocus)"}},
        {"letter", WM_KEYDOWN, 'A', true, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        reached.clear();
        p.player.documents.clear();
        const LRESULT result = SendMessageW(player, step.message, step.key, 0);
        EXPECT_EQ(reached.size(), step.reaches ? 1u : 0u);
        EXPECT_EQ(p.player.calls(), step.movieCalls);
        if (!step.reaches) {
            EXPECT_EQ(result, 0);
        } else if (step.message == WM_KEYDOWN) {
            EXPECT_EQ(result, 7) << "the player's own result comes back";
        }
    }
    EXPECT_FALSE(focus.hasFocus()) << "the Windows key counts as leaving the game";
    EXPECT_TRUE(focus.fullScreenDue());
    EXPECT_EQ(p.window.windowState, GameWindow::State::Minimized);
}

TEST_F(PlayerWindowRig, WithoutAPlayerWindowNothingIsFiltered)
{
    const HWND other = child(main, L"QuillmoorTestOther");
    PlayerWindowsWin32 windows(main, rules);
    rules.install(windows);
    EXPECT_EQ(rules.inputWindow(), nullptr);
    // A player window made later gets the filter, as when the player makes its window late.
    const HWND player = child(other, L"MacromediaFlashPlayerActiveX");
    rules.windowAdded(player);
    SendMessageW(player, WM_RBUTTONDOWN, MK_RBUTTON, 0);
    SendMessageW(player, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(reached, std::vector<std::string>{std::to_string(WM_LBUTTONDOWN) + ":1"});
}

} // namespace
