#include "presentation/display_mode_switch.h"

#include "game/game_identity.h"

DisplayModeSwitch::DisplayModeSwitch(DisplayModes& display, GameWindow& window)
    : m_display(display), m_window(window)
{}

void DisplayModeSwitch::readCurrentMode()
{
    // A failed reading keeps the last one: the mode last shown is still the best guess.
    if (const std::optional<DisplayMode> current = m_display.currentMode())
        m_shown = *current;
    m_user = m_shown;
}

bool DisplayModeSwitch::checkLandscape()
{
    readCurrentMode();
    if (m_user.width < m_user.height) {
        m_window.showMessage("This game does not support portrait mode resolutions. Please set "
                             "your monitor to Landscape mode and restart the game.",
                             "Resolution Issue");
        return false;
    }
    return true;
}

void DisplayModeSwitch::switchToGame(int width, int height)
{
    readCurrentMode();
    request({m_user.output, width, height, m_user.depth, m_user.refresh});
}

bool DisplayModeSwitch::restoreUserMode()
{
    // Windowed play needs a desktop larger than the game in both directions: the window's
    // frame lies outside the game's client area.
    if (m_user.width > Game::Width && m_user.height > Game::Height) {
        request(m_user);
        return true;
    }
    return false;
}

void DisplayModeSwitch::request(const DisplayMode& wanted)
{
    if (wanted.depth == 0 && wanted.refresh == 0) {
        m_shown.width = m_applied.width = wanted.width;
        m_shown.height = m_applied.height = wanted.height;
        m_shown.depth = m_applied.depth;
        m_shown.refresh = m_applied.refresh;
    } else if (wanted.depth != 0 && wanted.refresh != 0) {
        m_shown.width = m_applied.width = wanted.width;
        m_shown.height = m_applied.height = wanted.height;
        m_shown.depth = m_applied.depth = wanted.depth;
        m_shown.refresh = m_applied.refresh = wanted.refresh;
    }
    m_display.requestMode(m_shown);
}
