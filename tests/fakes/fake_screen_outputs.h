#pragma once

#include "x11/screen_outputs.h"

#include <algorithm>
#include <string>
#include <vector>

/// An X screen of fixed outputs. A switch is noted in a shared step log and, unless `refuse` is
/// set, shows the mode on the output as the server would.
class FakeScreenOutputs : public ScreenOutputs
{
public:
    explicit FakeScreenOutputs(std::vector<std::string>& log) : m_log(log) {}

    int depth() const override { return 24; }
    std::vector<Output> outputs() override { return screen; }
    std::optional<Output> output(const std::string& name) override
    {
        const auto found = std::find_if(screen.begin(), screen.end(),
                                        [&](const Output& output) { return output.name == name; });
        return found == screen.end() ? std::nullopt : std::optional<Output>(*found);
    }
    std::optional<std::pair<int, int>> windowCentre(std::uint64_t) override { return centre; }
    bool emulatesModes() override { return xwayland; }
    bool setMode(const std::string& outputName, std::uint64_t mode, std::string& reason) override
    {
        m_log.push_back("setMode " + outputName + " " + std::to_string(mode));
        if (refuse) {
            reason = "the server refused";
            return false;
        }
        for (Output& output : screen) {
            if (output.name != outputName)
                continue;
            for (const Mode& offered : output.modes) {
                if (offered.id == mode)
                    output.current = offered;
            }
        }
        return true;
    }

    std::vector<Output> screen;
    std::optional<std::pair<int, int>> centre;
    bool refuse = false;
    bool xwayland = false;

private:
    std::vector<std::string>& m_log;
};
