#pragma once

#include "presentation/display_modes.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

/// A display that answers queries with its current mode and takes a requested mode when its
/// table holds it (width, height, depth and rate alike). Every request is kept, and noted in a
/// shared step log when one is given.
class FakeDisplayModes : public DisplayModes
{
public:
    struct Mode
    {
        int width, height, bits, frequency;
        bool operator==(const Mode&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Mode& mode)
        {
            return out << describe(mode);
        }
    };

    explicit FakeDisplayModes(std::vector<std::string>* log = nullptr) : m_log(log) {}

    /// Makes this the current mode of the output "DISPLAY1".
    void setCurrent(Mode mode)
    {
        current = {"DISPLAY1", mode.width, mode.height, mode.bits, mode.frequency};
    }

    std::optional<DisplayMode> currentMode() override
    {
        note("query");
        ++queries;
        if (queryFails)
            return std::nullopt;
        return current;
    }

    void requestMode(const DisplayMode& mode) override
    {
        const Mode asked{mode.width, mode.height, mode.depth, mode.refresh};
        note("request " + describe(asked));
        requests.push_back(mode);
        if (std::find(modes.begin(), modes.end(), asked) != modes.end())
            current = mode;
    }

    bool windowedPlay() override { return windowed; }

    static std::string describe(const Mode& mode)
    {
        return std::to_string(mode.width) + "x" + std::to_string(mode.height) + " " +
               std::to_string(mode.bits) + "bit " + std::to_string(mode.frequency) + "Hz";
    }

    /// The modes the display takes.
    std::vector<Mode> modes;
    /// What a query answers.
    DisplayMode current;
    bool queryFails = false;
    /// False: the window system shows the game only fullscreen (gamescope).
    bool windowed = true;
    int queries = 0;
    std::vector<DisplayMode> requests;

private:
    void note(const std::string& step)
    {
        if (m_log)
            m_log->push_back("display " + step);
    }

    std::vector<std::string>* m_log;
};

inline std::ostream& operator<<(std::ostream& out, const DisplayMode& m)
{
    return out << m.output << " " << m.width << "x" << m.height << " " << m.depth << "bit "
               << m.refresh << "Hz";
}
