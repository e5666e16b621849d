#pragma once

#include "integration/screen_saver.h"

#include <string>
#include <vector>

/// A screen saver that notes every call in a shared log; `enabled` is the user's setting.
class FakeScreenSaver : public ScreenSaver
{
public:
    explicit FakeScreenSaver(std::vector<std::string>& log) : m_log(log) {}

    bool isActive() override
    {
        m_log.push_back("saver isActive");
        return enabled;
    }
    bool setActive(bool active) override
    {
        m_log.push_back(active ? "saver on" : "saver off");
        enabled = active;
        return true;
    }
    void resetIdleTimer() override { m_log.push_back("idle reset"); }
    void takeInhibition() override { m_log.push_back("inhibit"); }
    void releaseInhibition() override { m_log.push_back("uninhibit"); }

    bool enabled = false;

private:
    std::vector<std::string>& m_log;
};
