#pragma once

#include <vector>

/// The windows of the player control as the input filter sees them. Handles are opaque and
/// stay valid while the window exists; a handle is never null.
class PlayerWindows
{
public:
    using Handle = const void*;

    virtual ~PlayerWindows() = default;

    /// The main window's descendants that exist now, in the window system's order.
    virtual std::vector<Handle> descendants() const = 0;
    /// Whether this window is the one that receives the player's mouse and keyboard input.
    virtual bool isPlayerInputWindow(Handle window) const = 0;
    /// Puts the filter in front of this window: its input goes through PlayerWindowProc first.
    /// A window that has the filter already keeps exactly one.
    virtual void hookPlayerWindow(Handle window) = 0;
};
