#include "session/gaming_mode.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Variables = std::map<std::string, std::string>;

GamingMode readFrom(const Variables& variables)
{
    return GamingMode::read([&variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    });
}

} // namespace

TEST(GamingMode, ReadFromGamescopesAndSteamsVariables)
{
    struct Row
    {
        const char* name;
        Variables variables;
        bool gamescope;
        bool steamOverlay;
    };
    const std::string overlay32 =
        "/home/deck/.local/share/Steam/ubuntu12_32/gameoverlayrenderer.so";
    const std::string overlay64 =
        "/home/deck/.local/share/Steam/ubuntu12_64/gameoverlayrenderer.so";
    const Row rows[] = {
        {"a desktop",
         {{"XDG_CURRENT_DESKTOP", "KDE"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         false,
         false},
        {"gamescope's display", {{"GAMESCOPE_WAYLAND_DISPLAY", "gamescope-0"}}, true, false},
        {"gamescope's display, empty", {{"GAMESCOPE_WAYLAND_DISPLAY", ""}}, false, false},
        {"gamescope as the desktop", {{"XDG_CURRENT_DESKTOP", "gamescope"}}, true, false},
        {"gamescope among the desktop's names",
         {{"XDG_CURRENT_DESKTOP", "X-Steam:gamescope"}},
         true,
         false},
        {"a desktop named like it", {{"XDG_CURRENT_DESKTOP", "gamescope-like:KDE"}}, false, false},
        // Steam on a desktop: its overlay, not gamescope.
        {"Steam's overlay, both builds, colons",
         {{"LD_PRELOAD", overlay32 + ":" + overlay64}, {"SteamAppId", "0"}},
         false,
         true},
        {"Steam's overlay among others, spaces",
         {{"LD_PRELOAD", "libother.so " + overlay64 + " libmore.so"}},
         false,
         true},
        {"Steam's overlay by its name alone",
         {{"LD_PRELOAD", "gameoverlayrenderer.so"}},
         false,
         true},
        {"a library named like it",
         {{"LD_PRELOAD", "/opt/x/gameoverlayrenderer.so.1"}},
         false,
         false},
        {"a folder named like it",
         {{"LD_PRELOAD", "/opt/gameoverlayrenderer.so/libx.so"}},
         false,
         false},
        {"gaming mode",
         {{"GAMESCOPE_WAYLAND_DISPLAY", "gamescope-0"},
          {"XDG_CURRENT_DESKTOP", "gamescope"},
          {"LD_PRELOAD", overlay32 + ":" + overlay64},
          {"SteamAppId", "0"},
          {"SteamGameId", "123"}},
         true,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GamingMode mode = readFrom(row.variables);
        EXPECT_EQ(mode.gamescope, row.gamescope);
        EXPECT_EQ(mode.steamOverlay, row.steamOverlay);
        EXPECT_EQ(mode.evidence.empty(), !row.gamescope && !row.steamOverlay) << mode.evidence;
        // The GPU sandbox goes only with Steam's overlay, whatever else holds.
        EXPECT_EQ(mode.engineSwitches(), row.steamOverlay
                                             ? std::vector<std::string>{"--disable-gpu-sandbox"}
                                             : std::vector<std::string>{});
    }
}
