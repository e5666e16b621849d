#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// What the environment tells of a Steam Deck's gaming mode and of Steam around the game, read
/// once at start. gamescope (the compositor of gaming mode, also run on desktops around one
/// game) shows one window at a time, fullscreen, scales it itself and fakes every mode switch;
/// Steam preloads its overlay library into the games it starts. Standard library only.
struct GamingMode
{
    /// The game runs inside gamescope: GAMESCOPE_WAYLAND_DISPLAY, which gamescope sets for the
    /// programs it runs, or "gamescope" among XDG_CURRENT_DESKTOP's names, which gamescope and
    /// SteamOS's gaming-mode session set.
    bool gamescope = false;
    /// Steam's overlay library (gameoverlayrenderer.so) is among LD_PRELOAD's libraries, and so
    /// in every process the web engine starts.
    bool steamOverlay = false;
    /// The variables that said so, for the log; empty when neither holds.
    std::string evidence;

    /// A variable's value, or nullopt where it is not set.
    using Lookup = std::function<std::optional<std::string>(const char* name)>;
    static GamingMode read(const Lookup& variable);
    /// read over the process's environment.
    static GamingMode fromEnvironment();

    /// What the web engine needs on top of its usual switches. With Steam's overlay preloaded,
    /// Chromium's GPU process cannot start inside its sandbox ("GPU process isn't usable"): the
    /// GPU sandbox goes, and only then.
    std::vector<std::string> engineSwitches() const;
};
