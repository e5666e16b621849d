#include "guard/guard_client.h"
#include "integration/idle_inhibition_dbus.h"
#include "integration/screen_saver_null.h"
#include "integration/screen_saver_x11.h"
#include "presentation/display_modes_xrandr.h"
#include "session/desktop_backends.h"

namespace {

/// X11 with RandR and the server's screen saver, both guarded against the host's death; any
/// other platform (Wayland, say) scales the game and leaves the saver alone. The session's idle
/// inhibition over D-Bus wherever a session bus answers. Inside gamescope the X server is its
/// Xwayland, private to the game: gamescope fakes every mode switch and scales the game itself,
/// and a screen saver there blanks nothing anyone sees; the game only fullscreen, nothing to
/// hand back, so no guard either.
class PosixBackends : public DesktopBackends
{
public:
    explicit PosixBackends(const Desktop& desktop)
    {
        m_idle = std::make_unique<IdleInhibitionDBus>();
        const bool gamescope = desktop.gamingMode.gamescope;
        std::string saverReason = "the platform " + desktop.platform + " has none the host can set";
        std::string displayReason =
            "the platform " + desktop.platform + " cannot switch display modes";
        if (gamescope) {
            saverReason = displayReason =
                "the game runs inside gamescope (" + desktop.gamingMode.evidence + ")";
        } else if (desktop.platform == "xcb") {
            // Started on first need: a game that changes nothing never starts it.
            m_guard = std::make_unique<GuardClient>(
                desktop.programFolder + "/quillmoor-guard",
                std::vector<std::string>{"--display", desktop.xDisplayName},
                [log = desktop.log](const std::string& line) { log(true, line); });
            m_screenSaver = ScreenSaverX11::open(desktop.xDisplayName, m_guard.get(), m_idle.get(),
                                                 saverReason);
            m_display = DisplayModesXrandr::create(
                desktop.xDisplayName, desktop.mainWindow, desktop.gameWidth, desktop.gameHeight,
                *m_guard,
                [log = desktop.log](DisplayModesXrandr::Severity severity,
                                    const std::string& line) {
                    log(severity == DisplayModesXrandr::Severity::Warning, line);
                },
                displayReason);
        }
        if (!m_screenSaver) {
            desktop.log(false, "the screen saver is left alone: " + saverReason);
            m_screenSaver = std::make_unique<ScreenSaverNull>(m_idle.get());
        }
        if (!m_display) {
            desktop.log(false, "the game is scaled to the screen: " + displayReason);
            m_display = std::make_unique<DisplayModesNull>(desktop.screen, !gamescope);
        }
    }

    DisplayModes& display() override { return *m_display; }
    ScreenSaver& screenSaver() override { return *m_screenSaver; }
    std::optional<bool> anotherGameRuns() override { return std::nullopt; }

private:
    // Declared first, gone last: the backends claim the user's settings with it.
    std::unique_ptr<GuardClient> m_guard;
    std::unique_ptr<IdleInhibition> m_idle;
    std::unique_ptr<ScreenSaver> m_screenSaver;
    std::unique_ptr<DisplayModes> m_display;
};

} // namespace

std::unique_ptr<DesktopBackends> DesktopBackends::choose(const Desktop& desktop)
{
    return std::make_unique<PosixBackends>(desktop);
}
