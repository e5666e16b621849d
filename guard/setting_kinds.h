#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A kind of desktop setting the guard can read and put back, known by the prefix of the
/// setting's name ("mode:" in "mode:DUMMY0"). Its functions get the name after the prefix.
struct SettingKind
{
    std::string prefix;
    std::function<std::optional<std::string>(const std::string& name)> read;
    std::function<bool(const std::string& name, const std::string& value, std::string& reason)>
        write;
};

/// The kinds the guard knows. A setting goes to the first kind whose prefix it starts with and
/// that leaves a name after it; a setting no kind takes is neither read nor written.
class SettingKinds
{
public:
    explicit SettingKinds(std::vector<SettingKind> kinds);

    /// The setting's value; nullopt when no kind takes it or its kind cannot read it.
    std::optional<std::string> read(const std::string& setting) const;
    /// False, with the reason, when no kind takes the setting or its kind could not write it.
    bool write(const std::string& setting, const std::string& value, std::string& reason) const;

private:
    const SettingKind* kindOf(const std::string& setting) const;

    std::vector<SettingKind> m_kinds;
};

/// A display mode's value as the host claims it: a RandR mode id in decimal and nothing else;
/// nullopt for anything else.
std::optional<std::uint64_t> parseModeId(std::string_view value);
