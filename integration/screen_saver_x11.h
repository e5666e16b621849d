#pragma once

#include "guard/screen_saver_value.h"
#include "guard/setting_guard.h"
#include "integration/idle_inhibition.h"
#include "integration/screen_saver.h"

#include <memory>
#include <optional>
#include <string>

struct _XDisplay;

/// The X server's screen saver: the user's setting is its timeout (0 is off), put back with
/// the exact interval, blanking preference and exposure rule it had. The setting outlives the
/// host on the server, so each change away from the user's is claimed with the guard first.
/// Inhibition goes to the session's service when one is given.
class ScreenSaverX11 : public ScreenSaver
{
public:
    /// Connects to the display (empty: $DISPLAY); null, with the reason, when it cannot.
    /// guard and inhibition may be null and must outlive the backend.
    static std::unique_ptr<ScreenSaverX11> open(const std::string& displayName, SettingGuard* guard,
                                                IdleInhibition* inhibition, std::string& reason);
    ~ScreenSaverX11() override;
    ScreenSaverX11(const ScreenSaverX11&) = delete;
    ScreenSaverX11& operator=(const ScreenSaverX11&) = delete;

    bool isActive() override;
    bool setActive(bool active) override;
    void resetIdleTimer() override;
    void takeInhibition() override;
    void releaseInhibition() override;

    /// The server's four screen-saver values, in the form the guard reads and writes them.
    using Setting = ScreenSaverValue;
    /// The guard's token for a setting: "timeout,interval,preferBlanking,allowExposures".
    static std::string token(const Setting& setting) { return setting.token(); }
    /// The guard's name for this server's screen saver.
    std::string settingName() const;

private:
    ScreenSaverX11(_XDisplay* display, SettingGuard* guard, IdleInhibition* inhibition)
        : m_display(display), m_guard(guard), m_inhibition(inhibition)
    {}
    Setting current() const;
    void apply(const Setting& setting);

    _XDisplay* m_display;
    SettingGuard* m_guard;
    IdleInhibition* m_inhibition;
    /// The user's setting as last read while enabled: what an enabling puts back.
    std::optional<Setting> m_user;
};
