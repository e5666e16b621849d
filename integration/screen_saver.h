#pragma once

/// The user's screen-saver setting and the system's idleness.
class ScreenSaver
{
public:
    virtual ~ScreenSaver() = default;

    /// Whether the screen saver is enabled; a failing query reads as disabled.
    virtual bool isActive() = 0;
    /// Enables it again exactly as the user had it, or disables it, for this session only.
    /// False when the system refused.
    virtual bool setActive(bool active) = 0;
    /// Counts the user as present from now: the idle timer starts again from zero.
    virtual void resetIdleTimer() = 0;
    /// Asks the system not to blank the screen or sleep for idleness until released. Taking
    /// one already held, or releasing none, does nothing.
    virtual void takeInhibition() = 0;
    virtual void releaseInhibition() = 0;
};
