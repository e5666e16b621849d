/*
 * Routes a setting name to the read or write function of the kind named by its prefix, after
 * removing the prefix. Also parses the decimal mode ids used as values for display modes.
 */
#include "guard/setting_kinds.h"

#include <charconv>
#include <utility>

SettingKinds::SettingKinds(std::vector<SettingKind> kinds) : m_kinds(std::move(kinds))
{}

const SettingKind* SettingKinds::kindOf(const std::string& setting) const
{
    for (const SettingKind& kind : m_kinds) {
        // Kinds are tried in vector order. A bare prefix such as "mode:" matches no kind.
        if (setting.size() > kind.prefix.size() && setting.starts_with(kind.prefix))
            return &kind;
    }
    return nullptr;
}

std::optional<std::string> SettingKinds::read(const std::string& setting) const
{
    const SettingKind* kind = kindOf(setting);
    return kind ? kind->read(setting.substr(kind->prefix.size())) : std::nullopt;
}

bool SettingKinds::write(const std::string& setting, const std::string& value,
                         std::string& reason) const
{
    const SettingKind* kind = kindOf(setting);
    if (!kind) {
        reason = "the guard knows no kind of setting by that name";
        return false;
    }
    return kind->write(setting.substr(kind->prefix.size()), value, reason);
}

std::optional<std::uint64_t> parseModeId(std::string_view value)
{
    std::uint64_t mode = 0;
    // Unsigned parsing refuses a sign, and the end check refuses trailing text: "42" gives 42,
    // while "-1", "42x" and "" give nullopt.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mode);
    if (error != std::errc{} || end != value.data() + value.size())
        return std::nullopt;
    return mode;
}
