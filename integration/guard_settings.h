#pragma once

#include "guard_client.h"
#include "setting_guard.h"

/// The guard process behind the backends' claims: what the host still claims when it ends, in
/// any way, is put back by the guard.
class GuardSettings : public SettingGuard
{
public:
    explicit GuardSettings(GuardClient& client) : m_client(client) {}

    bool claim(const std::string& setting, const std::string& restore,
               const std::string& set) override
    {
        return m_client.claim(setting, restore, set);
    }
    bool release(const std::string& setting) override { return m_client.release(setting); }

private:
    GuardClient& m_client;
};
