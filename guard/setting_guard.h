#pragma once

#include <string>

/// Something that outlives the host and puts a desktop setting back once the host is gone,
/// however it went. Settings and values are tokens: 1 to 200 printable ASCII characters
/// without spaces.
class SettingGuard
{
public:
    virtual ~SettingGuard() = default;

    /// Before the host changes a setting: put `restore` back once the host is gone, if the
    /// setting still shows `set`. False when the guard could not take it.
    virtual bool claim(const std::string& setting, const std::string& restore,
                       const std::string& set) = 0;
    /// After the host has put the setting back itself.
    virtual bool release(const std::string& setting) = 0;
};
