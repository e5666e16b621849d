#include "integration/focus_controls.h"

void FocusControls::HookMainWindow()
{
    m_hooked = true;
    RestoreFullscreen = false;
    setFocus(true);
}

void FocusControls::UnhookMainWindow()
{
    m_hooked = false;
}

bool FocusControls::MainWindowProc(MainWindowEvent event, const PreviousHandler& previous)
{
    if (m_hooked) {
        if (event == MainWindowEvent::Activated)
            gainedFocus();
        else if (event == MainWindowEvent::Deactivated)
            lostFocus();
    }
    return previous ? previous() : false;
}

void FocusControls::gainedFocus()
{
    AppHasFocus = true;
    m_host.FlashCallFunction("notifyGame", "gainedFocus");
    // A window still minimized comes back when it is restored, through the change of its state.
    RestoreFullscreenIfDue();
    if (m_observer)
        m_observer(true);
}

bool FocusControls::RestoreFullscreenIfDue()
{
    // A window taking up fullscreen right now is left to finish: the changes its own steps
    // cause must not start a second entry. Nor does a game in the background come back: a
    // window system may report the window normal for a moment after it was asked to minimize
    // (the state of the fullscreen it left arriving late), and the display would switch back
    // under the program the user went to. A window restored by the user gets the focus too,
    // and that road restores it.
    if (!RestoreFullscreen || !AppHasFocus || m_host.goingFullScreen() ||
        m_host.windowState() != FocusHost::WindowState::Normal)
        return true;
    if (!m_host.GoFullScreen())
        return false;
    RestoreFullscreen = false;
    return true;
}

void FocusControls::lostFocus()
{
    AppHasFocus = false;
    m_host.FlashCallFunction("notifyGame", "lostFocus");
    if (m_host.fullScreen()) {
        m_host.GoWindowMode(true);
        RestoreFullscreen = true;
        m_host.setWindowState(FocusHost::WindowState::Minimized);
    }
    if (m_observer)
        m_observer(false);
}

void FocusControls::setFocus(bool appHasFocus)
{
    AppHasFocus = appHasFocus;
    if (m_observer)
        m_observer(appHasFocus);
}
