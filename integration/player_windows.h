#pragma once

#include <vector>

/// The windows of the player control as the input rules see them. Handles are opaque and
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
    /// Puts the input rules in front of this window: its input goes through their filter first.
    /// A window that has them already keeps exactly one hook.
    virtual void hookPlayerWindow(Handle window) = 0;
};
