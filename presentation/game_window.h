#pragma once

#include <string>

/// The main window as the presentation drives it: what it should look like (title bar or not,
/// fullscreen or not, its size and place), where the player goes in it, and a message to the
/// player. Sizes and positions in logical pixels. Every step is a request the window carries
/// out, at once or once the window system has answered; none is refused.
class GameWindow
{
public:
    enum class State
    {
        Normal,
        Minimized,
        Maximized
    };

    virtual ~GameWindow() = default;

    /// Shows the title bar or takes it away; the frame is redrawn in place, nothing moves.
    virtual void showTitleBar(bool shown) = 0;
    /// Sets the outer width, frame included, keeping the outer height.
    virtual void setOuterWidth(int width) = 0;
    /// Sets the outer height, frame and title bar included, keeping the outer width.
    virtual void setOuterHeight(int height) = 0;
    /// Moves the outer top-left corner to this position on the screen.
    virtual void move(int left, int top) = 0;
    /// Takes or leaves the window system's fullscreen state, in which no panel covers the window.
    virtual void setFullScreenState(bool on) = 0;
    /// Places the player in the window's client area.
    virtual void placePlayer(int left, int top, int width, int height) = 0;
    /// Normal, minimized or maximized; a window in the fullscreen state that is not minimized
    /// reads as normal.
    virtual State state() const = 0;
    /// Minimizes the window, maximizes it or brings it back to the normal state. A window
    /// already in the state asked for is left alone: no state change, no resize.
    virtual void setState(State state) = 0;
    /// A modal message with an OK button only and no icon; returns once it is dismissed.
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
};
