#pragma once

#include "bridge/command_channel.h"
#include "presentation/display_mode_switch.h"
#include "presentation/game_window.h"

#include <functional>
#include <string>

/// The main window's two presentations, fullscreen at the game's size and windowed with a
/// title bar, and the switches between them; the movie hears of each switch. A switch returns
/// false when a step was refused and the rest of it abandoned (logged as such), true when it
/// ran to its end.
class Presentation
{
public:
    /// Takes one warning line.
    using Warn = std::function<void(const std::string& line)>;

    Presentation(GameWindow& window, DisplayModeSwitch& modes, GameCommandChannel& channel,
                 Warn warn);

    /// The game's size and title, and the height a title bar adds to the window; set once,
    /// at start, before the first switch.
    void setGame(int width, int height, std::string title);
    void setTitleBarAllowance(int pixels) { m_titleBarAllowance = pixels; }
    /// The presentation the game is in (or, while minimized out of fullscreen, returns to).
    bool fullScreen() const { return m_fullScreen; }
    /// Counts fullscreen as in force without switching: the start's choice before the movie.
    void setFullScreen(bool on) { m_fullScreen = on; }

    /// Game resolution, no title bar, the window at 0,0 in the fullscreen state, the player
    /// placed, the game told "true". The first refusal from the geometry on is lived with (the
    /// rest of the geometry skipped, the player placed again); a second is not.
    bool goFullScreen();
    /// Leaving fullscreen hands the display back first; on a desktop too small for windowed
    /// play the game stays fullscreen, with a message.
    bool goWindowed();
    /// The user's display mode back, nothing else: the game is leaving the screen.
    void handBackDisplay();
    /// Ctrl+Enter: the other presentation.
    bool toggle();
    /// The player over the game area at the top-left corner of the client area.
    bool placePlayer();
    /// The window's outer height in windowed play.
    int windowedOuterHeight() const { return m_height + m_titleBarAllowance; }

private:
    bool outerSizeSteps();
    void tellMovie(bool fullScreen);
    bool windowedAbandoned();

    GameWindow& m_window;
    DisplayModeSwitch& m_modes;
    GameCommandChannel& m_channel;
    Warn m_warn;
    int m_width = 0;
    int m_height = 0;
    std::string m_title;
    int m_titleBarAllowance = 0;
    bool m_fullScreen = false;
};
