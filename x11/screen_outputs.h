#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// The outputs of an X screen and their modes, read and switched: what the display backend and
/// the guard ask of the server, so that what they decide can run over a screen of the tests.
class ScreenOutputs
{
public:
    /// A mode as the output would show it: sizes in its current rotation.
    struct Mode
    {
        std::uint64_t id = 0;
        int width = 0;
        int height = 0;
        /// In hertz; 0 when the mode carries no timings.
        double refresh = 0;
    };

    /// A connected output that drives a CRTC.
    struct Output
    {
        std::string name;
        bool primary = false;
        int x = 0;
        int y = 0;
        Mode current;
        std::vector<Mode> modes;
    };

    virtual ~ScreenOutputs() = default;

    /// Bits per pixel of the screen's default visual.
    virtual int depth() const = 0;
    /// Connected outputs that show a mode, in the server's order.
    virtual std::vector<Output> outputs() = 0;
    virtual std::optional<Output> output(const std::string& name) = 0;
    /// The centre of a window in root coordinates; nullopt when there is no such window.
    virtual std::optional<std::pair<int, int>> windowCentre(std::uint64_t window) = 0;
    /// Whether the server only emulates modes, per client, for a fullscreen window (Xwayland,
    /// under a Wayland compositor that scales): a mode set for the screen is not shown as such.
    virtual bool emulatesModes() = 0;
    /// Shows the mode on the output. False, with the reason, when the server refused; what was
    /// changed on the way is then undone.
    virtual bool setMode(const std::string& outputName, std::uint64_t mode,
                         std::string& reason) = 0;
};
