#include "integration/screen_saver_controls.h"

void ScreenSaverControls::disableAtStart()
{
    m_wasActive = m_saver.isActive();
    if (m_wasActive)
        m_saver.setActive(false);
}

void ScreenSaverControls::restoreUserSetting()
{
    if (m_wasActive)
        m_saver.setActive(true);
}

void ScreenSaverControls::keepAwakeTick(bool gameHasFocus)
{
    if (!gameHasFocus)
        return;
    m_saver.resetIdleTimer();
}

void ScreenSaverControls::gameFocusChanged(bool gameHasFocus)
{
    if (gameHasFocus)
        m_saver.takeInhibition();
    else
        m_saver.releaseInhibition();
}
