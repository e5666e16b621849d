#pragma once

#include "presentation/display_modes.h"

#include <functional>

/// A display whose mode cannot be switched (Wayland, a virtual display with a single mode, an
/// output without the game's size): the current screen is the mode, and every request is
/// refused. The fullscreen presentation then covers this screen with the game scaled to fit.
/// Under gamescope it is the display as a whole: no windowed play either.
class DisplayModesNull : public DisplayModes
{
public:
    /// The screen as the window system reports it; values of 0 or less read as unknown.
    struct Screen
    {
        int width = 0;
        int height = 0;
        int depth = 0;
        int refresh = 0;
    };

    explicit DisplayModesNull(std::function<Screen()> screen, bool windowedPlay = true);

    /// Unknown depth and rate read as 32 bits and 60 Hz: a real mode never reports 0, which
    /// the mode switch would take for "as last applied".
    std::optional<DisplayMode> currentMode() override;
    void requestMode(const DisplayMode& mode) override;
    bool windowedPlay() override { return m_windowedPlay; }

private:
    std::function<Screen()> m_screen;
    bool m_windowedPlay;
};
