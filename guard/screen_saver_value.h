#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The X server's four screen-saver values, as XGetScreenSaver gives and XSetScreenSaver takes
/// them. The guard's value for a "screensaver:DISPLAY" setting is these four in decimal,
/// "timeout,interval,preferBlanking,allowExposures", so that the host's token and the guard's
/// reading of the server compare as text.
struct ScreenSaverValue
{
    int timeout = 0;
    int interval = 0;
    int preferBlanking = 0;
    int allowExposures = 0;

    bool operator==(const ScreenSaverValue&) const = default;

    std::string token() const;
    /// Exactly four decimal integers separated by commas; nullopt for anything else.
    static std::optional<ScreenSaverValue> parse(std::string_view token);
};
