#pragma once

#include "integration/idle_inhibition.h"
#include "integration/screen_saver.h"

/// Where the host can neither read nor set the screen saver (a Wayland session, say): it reads
/// as disabled, so nothing is switched off and nothing needs putting back. The session's idle
/// inhibition, when given, still keeps the system awake while the game is in front.
class ScreenSaverNull : public ScreenSaver
{
public:
    /// inhibition may be null and must outlive this.
    explicit ScreenSaverNull(IdleInhibition* inhibition = nullptr) : m_inhibition(inhibition) {}

    bool isActive() override { return false; }
    bool setActive(bool) override { return false; }
    void resetIdleTimer() override {}
    void takeInhibition() override
    {
        if (m_inhibition)
            m_inhibition->take();
    }
    void releaseInhibition() override
    {
        if (m_inhibition)
            m_inhibition->release();
    }

private:
    IdleInhibition* m_inhibition;
};
