#include "integration/screen_saver_controls.h"

bool ScreenSaverControls::GetScreenSaverActive()
{
    return m_saver.isActive();
}

bool ScreenSaverControls::SetScreenSaverActive(std::int16_t flag)
{
    return m_saver.setActive(flag != 0);
}

void ScreenSaverControls::disableAtStart()
{
    ScreenSaverWasActive = GetScreenSaverActive();
    if (ScreenSaverWasActive)
        SetScreenSaverActive(0);
}

bool ScreenSaverControls::OpenBrowser(const std::string& URL)
{
    static_cast<void>(URL);
    if (ScreenSaverWasActive)
        SetScreenSaverActive(-1);
    return false;
}

void ScreenSaverControls::tmrDisableSleep_Timer(bool AppHasFocus)
{
    if (!AppHasFocus)
        return;
    m_saver.resetIdleTimer();
}

void ScreenSaverControls::appFocusChanged(bool AppHasFocus)
{
    if (AppHasFocus)
        m_saver.takeInhibition();
    else
        m_saver.releaseInhibition();
}
