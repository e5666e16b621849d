#pragma once

#include <cstdint>
#include <string>

/// What the main window holds for the presentation, shared by reference: the game's fixed size
/// and title, assigned once during startup, and the values the switches read and keep.
struct PresentationState
{
    /// The game area in pixels.
    std::int16_t GameWidth = 0;
    std::int16_t GameHeight = 0;
    /// The caption of every message the presentation shows.
    std::string GameTitle;
    /// Title-bar allowance in pixels, added to GameHeight for the window's outer height.
    std::int16_t CaptionHeight = 0;
    /// True while the fullscreen presentation is in force.
    bool fullScreen = false;
};
