#pragma once

#include <array>
#include <cstdint>

/// One display mode in the shape of the system's display-mode record: the output of a query and
/// the input of a request. The logic writes only dmFields, dmPelsWidth, dmPelsHeight,
/// dmBitsPerPel and dmDisplayFrequency; every other field travels from the last query to the
/// next request as the query left it, and is zero before the first query.
struct ModeRecord
{
    std::array<char, 32> dmDeviceName{};
    std::uint16_t dmSize = 0;
    std::uint16_t dmDriverExtra = 0;
    std::uint32_t dmFields = 0;
    std::uint32_t dmBitsPerPel = 0;
    std::uint32_t dmPelsWidth = 0;
    std::uint32_t dmPelsHeight = 0;
    std::uint32_t dmDisplayFlags = 0;
    std::uint32_t dmDisplayFrequency = 0;

    bool operator==(const ModeRecord&) const = default;
};

/// The bits of dmFields that say which values of a request the display is to take. Not the
/// system's macro names, which a backend may have in scope.
namespace ModeFields {
inline constexpr std::uint32_t BitsPerPel = 0x00040000;
inline constexpr std::uint32_t PelsWidth = 0x00080000;
inline constexpr std::uint32_t PelsHeight = 0x00100000;
inline constexpr std::uint32_t DisplayFrequency = 0x00400000;
} // namespace ModeFields

/// The display the game runs on. Changes last for this run only: they never touch the user's
/// stored display settings.
class DisplayModes
{
public:
    virtual ~DisplayModes() = default;

    /// Writes the display's current mode into the record (at least width, height, colour depth
    /// and refresh rate); leaves the record untouched when the mode cannot be read.
    virtual void currentMode(ModeRecord& record) = 0;
    /// Asks the display for the values flagged in dmFields; the outcome is not reported.
    virtual void requestMode(const ModeRecord& record) = 0;
};
