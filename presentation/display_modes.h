#pragma once

#include <optional>
#include <string>

/// One mode of one output: its size in pixels, colour depth in bits and refresh rate in hertz.
/// The output is the backend's own name for it; empty, the backend chooses the output itself.
struct DisplayMode
{
    std::string output;
    int width = 0;
    int height = 0;
    int depth = 0;
    int refresh = 0;

    bool operator==(const DisplayMode&) const = default;
};

/// The display the game runs on. Changes last for this run only: they never touch the user's
/// stored display settings.
class DisplayModes
{
public:
    virtual ~DisplayModes() = default;

    /// The mode the display shows now; nullopt when it cannot be read.
    virtual std::optional<DisplayMode> currentMode() = 0;
    /// Asks the output for this mode (size, depth and rate alike); the outcome is not reported.
    virtual void requestMode(const DisplayMode& mode) = 0;
    /// Whether the window system shows the game in a window that does not cover the display:
    /// false where the compositor shows one window at a time, fullscreen, and scales it itself
    /// (gamescope, a Steam Deck's gaming mode).
    virtual bool windowedPlay() { return true; }
};
