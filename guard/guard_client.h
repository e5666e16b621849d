#pragma once

#include "guard/setting_guard.h"

#include <functional>
#include <string>
#include <vector>

/// The host's end of the pipe to its guard. The guard starts with the first claim, in a session
/// of its own, and gives back whatever the host still claims once this end closes: when the
/// host ends in any way, a crash or SIGKILL included. Used on the user-interface thread only.
class GuardClient : public SettingGuard
{
public:
    using Log = std::function<void(const std::string& line)>;

    /// The guard's program and the arguments it gets; log takes the reason of each failure.
    GuardClient(std::string program, std::vector<std::string> arguments, Log log);
    /// Closes the pipe: the guard then restores what is still claimed, and ends.
    ~GuardClient() override;
    GuardClient(const GuardClient&) = delete;
    GuardClient& operator=(const GuardClient&) = delete;

    /// Before the host changes a setting: put `restore` back once the host is gone, if the
    /// setting still shows `set`. False, with the reason logged, when the guard cannot be
    /// started or told; the host's change is then as permanent as the system makes it.
    bool claim(const std::string& setting, const std::string& restore,
               const std::string& set) override;
    /// After the host has put a setting back itself.
    bool release(const std::string& setting) override;

private:
    bool start();
    bool send(const std::string& line);

    std::string m_program;
    std::vector<std::string> m_arguments;
    Log m_log;
    int m_fd = -1;
    // A guard that could not start is not tried again on every change.
    bool m_broken = false;
};
