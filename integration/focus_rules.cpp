#include "integration/focus_rules.h"

void FocusRules::start()
{
    m_started = true;
    m_fullScreenDue = false;
    setFocus(true);
}

void FocusRules::stop()
{
    m_started = false;
}

void FocusRules::applicationActivated(bool active)
{
    if (!m_started)
        return;
    if (active)
        gainedFocus();
    else
        lostFocus();
}

void FocusRules::gainedFocus()
{
    m_hasFocus = true;
    m_movie.tellFocus(true);
    // A window still minimized comes back when it is restored, through the change of its state.
    restoreFullScreenIfDue();
    if (m_observer)
        m_observer(true);
}

void FocusRules::restoreFullScreenIfDue()
{
    // Nor does a game in the background come back: a window system may report the window
    // normal for a moment after it was asked to minimize (the state of the fullscreen it left
    // arriving late), and the display would switch back under the program the user went to.
    // A window restored by the user gets the focus too, and that road restores it.
    if (!m_fullScreenDue || !m_hasFocus || m_window.state() != GameWindow::State::Normal)
        return;
    // No longer due while it is taken up: a change of the window that the switch itself
    // causes, should the window system report it at once, finds nothing to do. Its query
    // would find the game's mode and take it for the user's.
    m_fullScreenDue = false;
    m_presentation.goFullScreen();
}

void FocusRules::tellMovie()
{
    m_movie.tellFocus(m_hasFocus);
}

void FocusRules::lostFocus()
{
    m_hasFocus = false;
    m_movie.tellFocus(false);
    // Where the game is shown only fullscreen (gamescope: Steam's menu or keyboard comes over
    // it and hands the focus back), it is left in place: minimized, nothing would bring it back,
    // and there is no mode to hand back.
    if (m_presentation.fullScreen() && !m_presentation.fullScreenOnly()) {
        m_presentation.handBackDisplay();
        m_fullScreenDue = true;
        m_window.setState(GameWindow::State::Minimized);
    }
    if (m_observer)
        m_observer(false);
}

void FocusRules::setFocus(bool hasFocus)
{
    m_hasFocus = hasFocus;
    if (m_observer)
        m_observer(hasFocus);
}
