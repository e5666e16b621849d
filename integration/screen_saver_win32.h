#pragma once

#include "integration/screen_saver.h"

/// The screen saver of a Windows session: its "active" switch, changed for this session only
/// (neither written to the user's profile nor broadcast), and the thread's execution state for
/// the idle timers.
class ScreenSaverWin32 : public ScreenSaver
{
public:
    ~ScreenSaverWin32() override;

    bool isActive() override;
    bool setActive(bool active) override;
    void resetIdleTimer() override;
    void takeInhibition() override;
    void releaseInhibition() override;

private:
    bool m_inhibited = false;
};
