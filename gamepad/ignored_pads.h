#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pad {

/// The pads a program is told to leave alone, as SDL's variables say: Steam sets them for the
/// games it starts, listing the real pads it reads itself and hands to the game as its own
/// virtual pad, so that a game which read both would hear every press twice. SDL applies them to
/// the pads it finds on the system but not to a virtual pad, so the game's SDL source applies
/// them itself, the same way. Standard library only.
class IgnoredPads
{
public:
    /// The values of SDL_GAMECONTROLLER_IGNORE_DEVICES, SDL_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT
    /// and SDL_GAMECONTROLLER_ALLOW_STEAM_VIRTUAL_GAMEPAD, nullopt where unset. A list is
    /// "0xVVVV/0xPPPP" pairs separated by commas, or "@FILE" for a file that holds one.
    IgnoredPads(const std::optional<std::string>& ignore, const std::optional<std::string>& except,
                const std::optional<std::string>& allowSteamVirtual);

    /// Whether the pad with this USB vendor and product id is to be left alone: one not in the
    /// except list where there is one, else one in the ignore list. Steam's own virtual pad
    /// (0x28de/0x11ff) counts wherever Steam allows it.
    bool ignores(std::uint16_t vendor, std::uint16_t product) const;

private:
    std::vector<std::uint32_t> m_ignored;
    std::vector<std::uint32_t> m_except;
    bool m_allowSteamVirtual = false;
};

} // namespace Pad
