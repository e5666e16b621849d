#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A connection of its own to an X server with RandR 1.2 or later, for reading and switching
/// the modes of its outputs. Xlib's types stay out of this header, so that it can sit beside
/// Qt's. Errors of the server are caught per call, never left to a process-wide handler.
class XrandrScreen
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

    /// The name an open Xlib connection was made with (a toolkit's, say).
    static std::string displayNameOf(struct _XDisplay* display);
    /// Nullptr, and the reason, when the server cannot be reached or has no RandR 1.2.
    static std::unique_ptr<XrandrScreen> open(const std::string& displayName, std::string& reason);
    ~XrandrScreen();
    XrandrScreen(const XrandrScreen&) = delete;
    XrandrScreen& operator=(const XrandrScreen&) = delete;

    /// The name the server was opened by, as a client passes it on.
    std::string displayName() const;
    /// Bits per pixel of the screen's default visual.
    int depth() const;
    /// Connected outputs that show a mode, in the server's order.
    std::vector<Output> outputs();
    std::optional<Output> output(const std::string& name);
    /// The centre of a window in root coordinates; nullopt when there is no such window.
    std::optional<std::pair<int, int>> windowCentre(std::uint64_t window);
    /// Shows the mode on the output, resizing the screen around it: the screen always holds
    /// every CRTC, so it grows to cover both sizes first and shrinks once the CRTC is set.
    /// False, with the reason, when the server refused.
    bool setMode(const std::string& outputName, std::uint64_t mode, std::string& reason);

private:
    struct Connection;
    explicit XrandrScreen(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_x;
};
