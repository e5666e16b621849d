#pragma once

#include "integration/screen_saver.h"
#include "presentation/display_modes.h"
#include "presentation/display_modes_null.h"
#include "session/gaming_mode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// The real backends of the desktop the game runs on, chosen from what its platform offers:
/// the display modes, the screen saver with the session's idle inhibition, and where the
/// platform has one of its own, the one-game-per-user check. One
/// file per platform builds them (desktop_backends_x11.cpp, desktop_backends_win32.cpp).
class DesktopBackends
{
public:
    /// What the window and the program know of the desktop.
    struct Desktop
    {
        /// The toolkit's name for the window system: "xcb", "wayland", "windows", ...
        std::string platform;
        /// The X display's name, where the platform is X11.
        std::string xDisplayName;
        /// The main window's native handle (an X window id, an HWND), or 0.
        std::uint64_t mainWindow = 0;
        /// The program's folder, which holds the helper programs.
        std::string programFolder;
        /// The mode a display must offer to be switched for the game.
        int gameWidth = 0;
        int gameHeight = 0;
        /// The screen the window is on, where the game is scaled instead of switched.
        std::function<DisplayModesNull::Screen()> screen;
        /// gamescope and Steam around the game, as the environment tells.
        GamingMode gamingMode;
        /// Notes (which backend, and why) and warnings (a step that failed).
        std::function<void(bool warning, const std::string& line)> log;
    };

    /// Chooses the backends; reads the display and the screen saver, changes nothing.
    static std::unique_ptr<DesktopBackends> choose(const Desktop& desktop);

    virtual ~DesktopBackends() = default;

    virtual DisplayModes& display() = 0;
    virtual ScreenSaver& screenSaver() = 0;
    /// Where the platform has a one-game-per-user check of its own: whether another game of
    /// this user runs (it has been asked to come to the front), false making this game the
    /// one. Nullopt where the program brings the check.
    virtual std::optional<bool> anotherGameRuns() = 0;
};
