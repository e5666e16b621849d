/*
 * Converts a ScreenSaverValue to its comma-separated text token and back. parse accepts only the
 * form that token() writes.
 */
#include "guard/screen_saver_value.h"

#include <charconv>

std::string ScreenSaverValue::token() const
{
    // Example: timeout 600, interval 0, preferBlanking 1 and allowExposures 2 give "600,0,1,2".
    return std::to_string(timeout) + "," + std::to_string(interval) + "," +
           std::to_string(preferBlanking) + "," + std::to_string(allowExposures);
}

std::optional<ScreenSaverValue> ScreenSaverValue::parse(std::string_view token)
{
    ScreenSaverValue value;
    int* const fields[] = {&value.timeout, &value.interval, &value.preferBlanking,
                           &value.allowExposures};
    const char* at = token.data();
    const char* const end = token.data() + token.size();
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0) {
            if (at == end || *at != ',')
                return std::nullopt;
            ++at;
        }
        // from_chars takes a leading '-' but no '+' or spaces: a token is written by token().
        const auto [next, error] = std::from_chars(at, end, *fields[i]);
        // Fails on a missing number or one outside int's range.
        if (error != std::errc{})
            return std::nullopt;
        at = next;
    }
    // Text after the fourth number, such as a fifth field, is refused.
    if (at != end)
        return std::nullopt;
    return value;
}
