#pragma once

#include "bridge/movie_calls.h"
#include "presentation/display_mode_switch.h"
#include "presentation/game_window.h"

/// The main window's two presentations, fullscreen at the game's size and windowed with a
/// title bar, and the switches between them; the movie hears of each switch.
class Presentation
{
public:
    Presentation(GameWindow& window, DisplayModeSwitch& modes, MovieCalls& movie);

    /// The height a title bar adds to the window; set once, at start, before the first switch.
    void setTitleBarAllowance(int pixels) { m_titleBarAllowance = pixels; }
    /// The presentation the game is in (or, while minimized out of fullscreen, returns to).
    bool fullScreen() const { return m_fullScreen; }
    /// Counts fullscreen as in force without switching: the start's choice before the movie.
    void setFullScreen(bool on) { m_fullScreen = on; }

    /// Game resolution, no title bar, the window at 0,0 in the fullscreen state, the player
    /// placed, the game told "true".
    void goFullScreen();
    /// Leaving fullscreen hands the display back first; on a desktop too small for windowed
    /// play the game stays fullscreen, with a message. Where the window system shows the game
    /// only fullscreen (gamescope) it stays so too, with a message the first time.
    void goWindowed();
    /// The user's display mode back, nothing else: the game is leaving the screen.
    void handBackDisplay();
    /// Ctrl+Enter: the other presentation.
    void toggle();
    /// The player over the game area at the top-left corner of the client area.
    void placePlayer();
    /// Tells the movie the presentation in force, as a switch does.
    void tellMovie();
    /// The window system shows the game only fullscreen (gamescope): it stays so, always.
    bool fullScreenOnly() { return !m_modes.windowedPlay(); }

private:
    void setOuterSize();

    GameWindow& m_window;
    DisplayModeSwitch& m_modes;
    MovieCalls& m_movie;
    int m_titleBarAllowance = 0;
    bool m_fullScreen = false;
    bool m_toldFullScreenOnly = false;
};
