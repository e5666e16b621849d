#pragma once

#include "presentation/display_modes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class ScreenOutputs;
class SettingGuard;

/// The display modes of an X server through RandR: the output that holds the main window (else
/// the primary, else the first connected), a mode of exactly the asked size at the refresh rate
/// nearest the one asked. Before its first change to an output it claims the user's mode with
/// the guard, and releases it once it has put that mode back itself; the colour depth of an X
/// screen cannot change and is left as it is.
class DisplayModesXrandr : public DisplayModes
{
public:
    enum class Severity
    {
        Note,
        Warning
    };
    using Log = std::function<void(Severity severity, const std::string& line)>;

    /// Nullptr, and the reason, when the server has no connected output with a mode of the
    /// game's size to switch to. window is the main window's X id, or 0.
    static std::unique_ptr<DisplayModesXrandr> create(const std::string& displayName,
                                                      std::uint64_t window, int gameWidth,
                                                      int gameHeight, SettingGuard& guard, Log log,
                                                      std::string& reason);
    /// The same over a screen already open, the server's or another.
    static std::unique_ptr<DisplayModesXrandr> create(std::unique_ptr<ScreenOutputs> screen,
                                                      std::uint64_t window, int gameWidth,
                                                      int gameHeight, SettingGuard& guard, Log log,
                                                      std::string& reason);
    ~DisplayModesXrandr() override;

    /// The mode of the output that holds the main window, named by the output.
    std::optional<DisplayMode> currentMode() override;
    /// Switches the output the mode names; one that names none, the output that holds the main
    /// window.
    void requestMode(const DisplayMode& mode) override;

private:
    DisplayModesXrandr(std::unique_ptr<ScreenOutputs> screen, std::uint64_t window,
                       SettingGuard& guard, Log log);
    std::string chooseOutput();

    std::unique_ptr<ScreenOutputs> m_screen;
    std::uint64_t m_window;
    SettingGuard& m_guard;
    Log m_log;
    // Per output, the user's mode the guard holds for it.
    std::map<std::string, std::uint64_t> m_claimed;
};
