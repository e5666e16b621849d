#pragma once

#include "presentation/display_modes.h"

/// The display modes of the current display device through user32's ANSI calls. The system
/// gives the user's mode back when the program ends, so no guard is needed here.
class DisplayModesWin32 : public DisplayModes
{
public:
    /// The current settings of the default display device, named by the device.
    std::optional<DisplayMode> currentMode() override;
    /// A temporary change (fullscreen, never stored in the user's settings) of the default
    /// display device to the mode's size, depth and rate.
    void requestMode(const DisplayMode& mode) override;
};
