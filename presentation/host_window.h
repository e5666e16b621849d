#pragma once

#include <cstdint>

/// The main window as the presentation sees it; sizes and positions in logical pixels. A step
/// that returns false was refused by the window system and left the window as it was.
class HostWindow
{
public:
    enum class State
    {
        Normal,
        Minimized,
        Maximized
    };

    /// The style bits that make the title bar: the border bit and the dialog-frame bit.
    static constexpr std::uint32_t TitleBarBits = 0x00C00000;

    virtual ~HostWindow() = default;

    /// The window's style bits; the presentation reads and changes only TitleBarBits.
    virtual std::uint32_t style() const = 0;
    /// Gives the window these style bits; the frame may keep its old look until redrawFrame().
    virtual void setStyle(std::uint32_t style) = 0;
    /// Recomputes the frame for the current style without moving, sizing or reordering.
    virtual void redrawFrame() = 0;
    /// Sets the outer width, frame included, keeping the outer height.
    virtual bool setOuterWidth(int width) = 0;
    /// Sets the outer height, frame and title bar included, keeping the outer width.
    virtual bool setOuterHeight(int height) = 0;
    /// Moves the outer top-left corner to this position on the screen.
    virtual bool move(int left, int top) = 0;
    /// Takes or leaves the window system's fullscreen state, in which no panel covers the window.
    virtual bool setFullScreenState(bool on) = 0;
    /// Places the player in the window's client area.
    virtual bool placePlayer(int left, int top, int width, int height) = 0;
    /// Normal, minimized or maximized; a window in the fullscreen state that is not minimized
    /// reads as normal.
    virtual State state() const = 0;
    /// Minimizes the window, maximizes it or brings it back to the normal state. A window
    /// already in the state asked for is left alone: no state change, no resize.
    virtual void setState(State state) = 0;
};
