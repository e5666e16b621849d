#pragma once

#include "x11/screen_outputs.h"

#include <memory>
#include <string>

/// A connection of its own to an X server with RandR 1.2 or later, for reading and switching
/// the modes of its outputs. Xlib's types stay out of this header, so that it can sit beside
/// Qt's. Errors of the server are caught per call, never left to a process-wide handler.
class XrandrScreen : public ScreenOutputs
{
public:
    /// The name an open Xlib connection was made with (a toolkit's, say).
    static std::string displayNameOf(struct _XDisplay* display);
    /// Nullptr, and the reason, when the server cannot be reached or has no RandR 1.2.
    static std::unique_ptr<XrandrScreen> open(const std::string& displayName, std::string& reason);
    ~XrandrScreen() override;
    XrandrScreen(const XrandrScreen&) = delete;
    XrandrScreen& operator=(const XrandrScreen&) = delete;

    int depth() const override;
    std::vector<Output> outputs() override;
    std::optional<Output> output(const std::string& name) override;
    std::optional<std::pair<int, int>> windowCentre(std::uint64_t window) override;
    /// The XWAYLAND extension, or outputs named as Xwayland names them.
    bool emulatesModes() override;
    /// Resizes the screen around the mode: the screen always holds every CRTC, so it grows to
    /// cover both sizes first and shrinks once the CRTC is set. A step the server refuses undoes
    /// the ones before it, the CRTC's mode and the screen's size as they were.
    bool setMode(const std::string& outputName, std::uint64_t mode, std::string& reason) override;

private:
    struct Connection;
    explicit XrandrScreen(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_x;
};
