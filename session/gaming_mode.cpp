#include "session/gaming_mode.h"

#include <cstdlib>

namespace {

/// Whether a list separated by any of separators holds an item equal to wanted; an item of a
/// path list counts by its file name.
bool listHolds(const std::string& list, const char* separators, const std::string& wanted,
               bool byFileName)
{
    std::string::size_type start = 0;
    while (start <= list.size()) {
        const std::string::size_type end = list.find_first_of(separators, start);
        std::string item = list.substr(start, end == std::string::npos ? end : end - start);
        if (byFileName) {
            const std::string::size_type slash = item.rfind('/');
            if (slash != std::string::npos)
                item.erase(0, slash + 1);
        }
        if (item == wanted)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

} // namespace

GamingMode GamingMode::read(const Lookup& variable)
{
    GamingMode mode;
    auto note = [&mode](const std::string& what) {
        mode.evidence += (mode.evidence.empty() ? "" : ", ") + what;
    };
    const std::optional<std::string> gamescopeDisplay = variable("GAMESCOPE_WAYLAND_DISPLAY");
    if (gamescopeDisplay && !gamescopeDisplay->empty()) {
        mode.gamescope = true;
        note("GAMESCOPE_WAYLAND_DISPLAY=" + *gamescopeDisplay);
    }
    // gamescope names itself in lower case; a desktop nested in it names itself instead.
    if (const std::optional<std::string> desktop = variable("XDG_CURRENT_DESKTOP")) {
        if (listHolds(*desktop, ":", "gamescope", false)) {
            mode.gamescope = true;
            note("XDG_CURRENT_DESKTOP=" + *desktop);
        }
    }
    // The dynamic loader splits LD_PRELOAD at colons and spaces; Steam names the library twice,
    // in its 32-bit and 64-bit folders.
    if (const std::optional<std::string> preload = variable("LD_PRELOAD")) {
        if (listHolds(*preload, ": ", "gameoverlayrenderer.so", true)) {
            mode.steamOverlay = true;
            note("Steam's overlay in LD_PRELOAD");
        }
    }
    return mode;
}

GamingMode GamingMode::fromEnvironment()
{
    return read([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value)
            return std::nullopt;
        return std::string(value);
    });
}

std::vector<std::string> GamingMode::engineSwitches() const
{
    if (steamOverlay)
        return {"--disable-gpu-sandbox"};
    return {};
}
