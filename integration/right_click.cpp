#include "integration/right_click.h"

PlayerWindows::Handle RightClickModule1::FindPlayerWindow(const PlayerWindows& windows)
{
    for (PlayerWindows::Handle window : windows.descendants()) {
        if (window && windows.isPlayerInputWindow(window))
            return window;
    }
    return nullptr;
}

void RightClickModule2::DisableRightClick(PlayerWindows& windows)
{
    // A second installation would stand in front of the first one.
    if (PlayerWindowHandle)
        return;
    m_windows = &windows;
    if (const PlayerWindows::Handle found = RightClickModule1::FindPlayerWindow(windows))
        install(found);
}

void RightClickModule2::PlayerWindowAdded(PlayerWindows::Handle window)
{
    // Before DisableRightClick nothing is filtered.
    if (!m_windows || !window)
        return;
    if (!PlayerWindowHandle) {
        install(window);
        return;
    }
    // A window that replaces the input window: CtrlKeyDown carries over, as the key may still
    // be held.
    m_windows->hookPlayerWindow(window);
}

void RightClickModule2::install(PlayerWindows::Handle window)
{
    PlayerWindowHandle = window;
    m_windows->hookPlayerWindow(window);
    CtrlKeyDown = false;
}

RightClickModule2::Verdict RightClickModule2::PlayerWindowProc(const Event& event)
{
    switch (event.input) {
    case Input::RightButtonDown:
    case Input::RightButtonUp:
    case Input::RightButtonDoubleClick:
    case Input::ContextMenuRequest:
    case Input::MenuKeyDown:
        return Verdict::Swallow;
    case Input::CtrlDown:
        CtrlKeyDown = true;
        return Verdict::Swallow;
    case Input::CtrlUp:
        CtrlKeyDown = false;
        return Verdict::Swallow;
    case Input::EnterDown:
        if (CtrlKeyDown)
            m_host.ToggleFullScreen();
        return Verdict::Pass;
    case Input::SuperDown:
        m_focus.lostFocus();
        return Verdict::Pass;
    case Input::MenuKeyUp:
    case Input::SuperUp:
    case Input::Other:
        return Verdict::Pass;
    }
    return Verdict::Pass;
}
