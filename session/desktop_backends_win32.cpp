#include "integration/screen_saver_win32.h"
#include "presentation/display_modes_win32.h"
#include "session/desktop_backends.h"
#include "shell/previous_instance_win32.h"

namespace {

/// Windows: the display's modes through the system's display settings, the system's screen
/// saver setting and one game per user session.
class Win32Backends : public DesktopBackends
{
public:
    explicit Win32Backends(const Desktop& desktop)
        : m_mainWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(desktop.mainWindow)))
    {
        desktop.log(false, "the display's modes and the screen saver are Windows' own");
    }

    DisplayModes& display() override { return m_display; }
    ScreenSaver& screenSaver() override { return m_screenSaver; }
    /// The one game of this user session, told by a named object of the session.
    std::optional<bool> anotherGameRuns() override
    {
        if (m_instance.previousInstanceRunning())
            return true;
        // The first game: a later start brings this window to the front.
        if (m_mainWindow)
            m_instance.setMainWindow(m_mainWindow);
        return false;
    }

private:
    void* m_mainWindow;
    DisplayModesWin32 m_display;
    ScreenSaverWin32 m_screenSaver;
    PreviousInstanceWin32 m_instance;
};

} // namespace

std::unique_ptr<DesktopBackends> DesktopBackends::choose(const Desktop& desktop)
{
    return std::make_unique<Win32Backends>(desktop);
}
