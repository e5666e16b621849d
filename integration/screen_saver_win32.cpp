#include "integration/screen_saver_win32.h"

#include <windows.h>

ScreenSaverWin32::~ScreenSaverWin32()
{
    releaseInhibition();
}

bool ScreenSaverWin32::isActive()
{
    // The call's own result is not looked at: a failing query leaves 0, read as disabled.
    UINT value = 0;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &value, 0);
    return value != 0;
}

bool ScreenSaverWin32::setActive(bool active)
{
    UINT unused = 0;
    return SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? 1 : 0, &unused, 0) > 0;
}

void ScreenSaverWin32::resetIdleTimer()
{
    SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
}

void ScreenSaverWin32::takeInhibition()
{
    if (m_inhibited)
        return;
    m_inhibited =
        SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) != 0;
}

void ScreenSaverWin32::releaseInhibition()
{
    if (!m_inhibited)
        return;
    SetThreadExecutionState(ES_CONTINUOUS);
    m_inhibited = false;
}
