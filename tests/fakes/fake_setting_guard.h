#pragma once

#include "guard/setting_guard.h"

#include <string>
#include <vector>

/// A guard that notes every claim and release in a shared step log and takes them all.
class FakeSettingGuard : public SettingGuard
{
public:
    explicit FakeSettingGuard(std::vector<std::string>& log) : m_log(log) {}

    bool claim(const std::string& setting, const std::string& restore,
               const std::string& set) override
    {
        m_log.push_back("claim " + setting + " " + restore + " " + set);
        return true;
    }
    bool release(const std::string& setting) override
    {
        m_log.push_back("release " + setting);
        return true;
    }

private:
    std::vector<std::string>& m_log;
};
