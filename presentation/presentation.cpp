#include "presentation/presentation.h"

#include <utility>

Presentation::Presentation(GameWindow& window, DisplayModeSwitch& modes,
                           GameCommandChannel& channel, Warn warn)
    : m_window(window), m_modes(modes), m_channel(channel), m_warn(std::move(warn))
{}

void Presentation::setGame(int width, int height, std::string title)
{
    m_width = width;
    m_height = height;
    m_title = std::move(title);
}

bool Presentation::outerSizeSteps()
{
    return m_window.setOuterWidth(m_width) &&
           m_window.setOuterHeight(m_height + m_titleBarAllowance);
}

void Presentation::tellMovie(bool fullScreen)
{
    m_channel.callMovie("SwitchFullscreenMarker", fullScreen ? "true" : "false");
}

bool Presentation::goFullScreen()
{
    m_modes.switchToGame(m_width, m_height);
    m_window.showTitleBar(false);

    // The first refusal from here on is lived with: what is left of the geometry is skipped,
    // and the flag and the player are (re)done once. A second one is not.
    bool refusedOnce =
        !(outerSizeSteps() && m_window.move(0, 0) && m_window.setFullScreenState(true));
    for (;;) {
        m_fullScreen = true;
        if (placePlayer()) {
            tellMovie(true);
            return true;
        }
        if (refusedOnce) {
            m_warn("fullscreen play was abandoned: the window system refused a step");
            return false;
        }
        refusedOnce = true;
    }
}

bool Presentation::goWindowed()
{
    if (!m_modes.restoreUserMode()) {
        m_window.showMessage(
            "Your current screen resolution does not support windowed mode gameplay.", m_title);
        tellMovie(true);
        return true;
    }
    if (!m_window.setFullScreenState(false))
        return windowedAbandoned();
    m_window.showTitleBar(true);
    m_fullScreen = false;
    // Not moved: the window stays where it was, at the top-left corner coming from fullscreen.
    if (!(outerSizeSteps() && placePlayer()))
        return windowedAbandoned();
    tellMovie(false);
    return true;
}

bool Presentation::windowedAbandoned()
{
    m_warn("windowed play was abandoned: the window system refused a step");
    return false;
}

void Presentation::handBackDisplay()
{
    m_modes.restoreUserMode();
}

bool Presentation::toggle()
{
    return m_fullScreen ? goWindowed() : goFullScreen();
}

bool Presentation::placePlayer()
{
    return m_window.placePlayer(0, 0, m_width, m_height);
}
