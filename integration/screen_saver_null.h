#pragma once

#include "screen_saver.h"

/// Where the host can neither read the screen saver nor keep the system awake: it reads as
/// disabled, so nothing is switched off and nothing needs putting back.
class ScreenSaverNull : public ScreenSaver
{
public:
    bool isActive() override { return false; }
    bool setActive(bool) override { return false; }
    void resetIdleTimer() override {}
    void takeInhibition() override {}
    void releaseInhibition() override {}
};
