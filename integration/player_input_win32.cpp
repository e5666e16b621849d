#include "integration/player_input_win32.h"

#include <cstring>
#include <windows.h>

namespace {

using Input = PlayerInputRules::Input;

// The replaced procedure and the filter ride on the window itself, so that any number of
// player windows (one made again after a restart, say) each keep their own.
constexpr wchar_t kPreviousProperty[] = L"Quillmoor.PreviousWindowProc";
constexpr wchar_t kFilterProperty[] = L"Quillmoor.InputFilter";

// The keys the filter hears of, pressed (down) or released.
Input keyInput(WPARAM key, bool down)
{
    switch (key) {
    case VK_APPS:
        return down ? Input::MenuKeyDown : Input::MenuKeyUp;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return down ? Input::CtrlDown : Input::CtrlUp;
    case VK_RETURN:
        return down ? Input::EnterDown : Input::Other;
    case VK_LWIN:
    case VK_RWIN:
        return down ? Input::SuperDown : Input::SuperUp;
    default:
        return Input::Other;
    }
}

LRESULT CALLBACK filteredWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kPreviousProperty));
    auto* filter = static_cast<PlayerInputRules*>(GetPropW(window, kFilterProperty));
    if (message == WM_NCDESTROY) {
        // The window goes: its own procedure back, the properties with it.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(window, kPreviousProperty);
        RemovePropW(window, kFilterProperty);
    } else if (filter) {
        const PlayerInputRules::Event event = playerInputOf(message, wParam, lParam);
        if (event.input != Input::Other &&
            filter->filter(event) == PlayerInputRules::Verdict::Swallow)
            return 0;
    }
    return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                    : DefWindowProcW(window, message, wParam, lParam);
}

BOOL CALLBACK collectChild(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<PlayerWindows::Handle>*>(list)->push_back(window);
    return TRUE;
}

} // namespace

PlayerInputRules::Event playerInputOf(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    constexpr std::intptr_t repeated = std::intptr_t{1} << 30;
    switch (message) {
    case WM_RBUTTONDOWN:
        return {Input::RightButtonDown, false};
    case WM_RBUTTONUP:
        return {Input::RightButtonUp, false};
    case WM_RBUTTONDBLCLK:
        return {Input::RightButtonDoubleClick, false};
    case WM_CONTEXTMENU:
        return {Input::ContextMenuRequest, false};
    case WM_KEYDOWN:
        return {keyInput(wParam, true), (lParam & repeated) != 0};
    case WM_KEYUP:
        return {keyInput(wParam, false), false};
    default:
        return {Input::Other, false};
    }
}

std::vector<PlayerWindows::Handle> PlayerWindowsWin32::descendants() const
{
    std::vector<Handle> windows;
    EnumChildWindows(static_cast<HWND>(m_mainWindow), collectChild,
                     reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool PlayerWindowsWin32::isPlayerInputWindow(Handle window) const
{
    // A buffer of NULs, so that the name always ends in one.
    char name[256] = {};
    GetClassNameA(static_cast<HWND>(const_cast<void*>(window)), name, 255);
    return std::strcmp(name, "MacromediaFlashPlayerActiveX") == 0 ||
           std::strncmp(name, "ATL:", 4) == 0;
}

void PlayerWindowsWin32::hookPlayerWindow(Handle handle)
{
    const auto window = static_cast<HWND>(const_cast<void*>(handle));
    // Hooked already: a second filter would call the first as its previous procedure.
    if (GetPropW(window, kPreviousProperty))
        return;
    SetPropW(window, kFilterProperty, &m_filter);
    const LONG_PTR previous =
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(filteredWindowProc));
    SetPropW(window, kPreviousProperty, reinterpret_cast<HANDLE>(previous));
}
