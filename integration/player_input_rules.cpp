#include "integration/player_input_rules.h"

PlayerWindows::Handle findPlayerInputWindow(const PlayerWindows& windows)
{
    for (PlayerWindows::Handle window : windows.descendants()) {
        if (window && windows.isPlayerInputWindow(window))
            return window;
    }
    return nullptr;
}

void PlayerInputRules::install(PlayerWindows& windows)
{
    // A second installation would stand in front of the first one.
    if (m_inputWindow)
        return;
    m_windows = &windows;
    if (const PlayerWindows::Handle found = findPlayerInputWindow(windows))
        hookFirst(found);
}

void PlayerInputRules::windowAdded(PlayerWindows::Handle window)
{
    // Before install nothing is filtered.
    if (!m_windows || !window)
        return;
    if (!m_inputWindow) {
        hookFirst(window);
        return;
    }
    // A window that replaces the input window: Ctrl stays held, as the key may still be down.
    m_windows->hookPlayerWindow(window);
}

void PlayerInputRules::hookFirst(PlayerWindows::Handle window)
{
    m_inputWindow = window;
    m_windows->hookPlayerWindow(window);
    m_ctrlHeld = false;
}

PlayerInputRules::Verdict PlayerInputRules::filter(const Event& event)
{
    switch (event.input) {
    case Input::RightButtonDown:
    case Input::RightButtonUp:
    case Input::RightButtonDoubleClick:
    case Input::ContextMenuRequest:
    case Input::MenuKeyDown:
        return Verdict::Swallow;
    case Input::CtrlDown:
        m_ctrlHeld = true;
        return Verdict::Swallow;
    case Input::CtrlUp:
        m_ctrlHeld = false;
        return Verdict::Swallow;
    case Input::EnterDown:
        // Once per press: a held Enter repeats its key-down, and each switch may change the
        // display's mode, which a monitor takes a second or more to follow.
        if (m_ctrlHeld && !event.autoRepeat)
            m_presentation.toggle();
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
