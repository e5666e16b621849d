#pragma once

/// The user's screen-saver setting and the system's idle timer.
class ScreenSaver
{
public:
    virtual ~ScreenSaver() = default;

    /// Whether the screen saver is enabled; a failing query reads as disabled.
    virtual bool isActive() = 0;
    /// Enables or disables it for this session only. False when the system refused.
    virtual bool setActive(bool active) = 0;
    /// Tells the system the user is present, so that neither the saver nor idle sleep starts.
    virtual void keepAwake() = 0;
};
