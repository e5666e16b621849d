#pragma once

#include <string>

/// The game as the focus rules and the player's input filter see it: its presentation, its
/// window's state and its channel to the movie. Only the return to fullscreen reports whether
/// it went through; everything else, the rules carry on whatever happens.
class FocusHost
{
public:
    enum class WindowState
    {
        Normal,
        Minimized,
        Maximized
    };

    virtual ~FocusHost() = default;

    /// True while the fullscreen presentation is in force, also while minimized out of it.
    virtual bool fullScreen() const = 0;
    /// Normal, minimized or maximized; the window system's fullscreen state reads as normal.
    virtual WindowState windowState() const = 0;
    /// Minimizes the window, or brings it back to the normal state.
    virtual void setWindowState(WindowState state) = 0;
    /// Takes up fullscreen at the game's resolution; false when a step was refused.
    virtual bool GoFullScreen() = 0;
    /// Windowed play; with isExitting only the display is handed back.
    virtual void GoWindowMode(bool isExitting) = 0;
    /// The other presentation.
    virtual void ToggleFullScreen() = 0;
    /// True while GoFullScreen runs: no other road back to fullscreen may start meanwhile.
    virtual bool goingFullScreen() const = 0;
    /// Calls one function of the movie with one string argument.
    virtual void FlashCallFunction(const std::string& fnName, const std::string& fnArg) = 0;
};
