#include "presentation/presentation.h"

#include "game/game_identity.h"

#include <string>
#include <utility>

Presentation::Presentation(GameWindow& window, DisplayModeSwitch& modes, MovieCalls& movie)
    : m_window(window), m_modes(modes), m_movie(movie)
{}

void Presentation::setOuterSize()
{
    m_window.setOuterWidth(Game::Width);
    m_window.setOuterHeight(Game::Height + m_titleBarAllowance);
}

void Presentation::tellMovie()
{
    m_movie.tellPresentation(m_fullScreen);
}

void Presentation::goFullScreen()
{
    m_modes.switchToGame(Game::Width, Game::Height);
    m_window.showTitleBar(false);
    setOuterSize();
    m_window.move(0, 0);
    m_window.setFullScreenState(true);
    m_fullScreen = true;
    placePlayer();
    m_movie.tellPresentation(true);
}

void Presentation::goWindowed()
{
    // Refused as on a desktop too small for it, and the movie told so. The player who asked
    // (Ctrl+Enter, Start and Back, the game's own option) hears why once; after that, a movie
    // that asks at every start, or a player who tries again, is not stopped by the same box.
    if (!m_modes.windowedPlay()) {
        if (!std::exchange(m_toldFullScreenOnly, true))
            m_window.showMessage(
                "Windowed play is not available in gaming mode: the game stays fullscreen.",
                std::string(Game::Title));
        m_movie.tellPresentation(true);
        return;
    }
    if (!m_modes.restoreUserMode()) {
        m_window.showMessage(
            "Your current screen resolution does not support windowed mode gameplay.",
            std::string(Game::Title));
        m_movie.tellPresentation(true);
        return;
    }
    m_window.setFullScreenState(false);
    m_window.showTitleBar(true);
    m_fullScreen = false;
    // Not moved: the window stays where it was, at the top-left corner coming from fullscreen.
    setOuterSize();
    placePlayer();
    m_movie.tellPresentation(false);
}

void Presentation::handBackDisplay()
{
    m_modes.restoreUserMode();
}

void Presentation::toggle()
{
    if (m_fullScreen)
        goWindowed();
    else
        goFullScreen();
}

void Presentation::placePlayer()
{
    m_window.placePlayer(0, 0, Game::Width, Game::Height);
}
