#pragma once

#include <cstdint>

/// One display mode as the display reports it or is asked for.
struct DisplayMode
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t colorBits = 0;
    std::int32_t frequency = 0;
};

/// The display the game runs on. Changes are temporary: they never touch the user's stored
/// display settings, and the backend undoes an outstanding change if the process dies.
class DisplayModes
{
public:
    virtual ~DisplayModes() = default;

    /// The mode in force now; false (and the mode untouched) when it cannot be read.
    virtual bool currentMode(DisplayMode& mode) = 0;
    /// Asks for a mode; the answer is not examined by the caller.
    virtual void requestMode(const DisplayMode& mode) = 0;
};
