#pragma once

#include "presentation/display_modes.h"
#include "presentation/mod_change_res.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

/// A display that answers queries with its current record and takes a requested mode when its
/// table holds it (width, height, depth and rate alike). Every request is kept, and noted in a
/// shared step log when one is given.
class FakeDisplayModes : public DisplayModes
{
public:
    struct Mode
    {
        std::uint32_t width, height, bits, frequency;
        bool operator==(const Mode&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Mode& mode)
        {
            return out << describe(mode);
        }
    };

    explicit FakeDisplayModes(std::vector<std::string>* log = nullptr) : m_log(log) {}

    /// Makes this the current mode, with the other fields a real query fills.
    void setCurrent(Mode mode)
    {
        current = ModeRecord{};
        current.dmDeviceName = {'\\', '\\', '.', '\\', 'D', 'I', 'S', 'P', 'L', 'A', 'Y', '1'};
        current.dmSize = 156;
        current.dmDriverExtra = 0;
        current.dmFields = 0x005E0000;
        current.dmBitsPerPel = mode.bits;
        current.dmPelsWidth = mode.width;
        current.dmPelsHeight = mode.height;
        current.dmDisplayFlags = 2;
        current.dmDisplayFrequency = mode.frequency;
    }

    void currentMode(ModeRecord& record) override
    {
        note("query");
        ++queries;
        if (!queryFails)
            record = current;
    }

    void requestMode(const ModeRecord& record) override
    {
        const Mode asked{record.dmPelsWidth, record.dmPelsHeight, record.dmBitsPerPel,
                         record.dmDisplayFrequency};
        note("request " + describe(asked));
        requests.push_back(record);
        if (std::find(modes.begin(), modes.end(), asked) != modes.end()) {
            current.dmPelsWidth = asked.width;
            current.dmPelsHeight = asked.height;
            current.dmBitsPerPel = asked.bits;
            current.dmDisplayFrequency = asked.frequency;
        }
    }

    static std::string describe(const Mode& mode)
    {
        return std::to_string(mode.width) + "x" + std::to_string(mode.height) + " " +
               std::to_string(mode.bits) + "bit " + std::to_string(mode.frequency) + "Hz";
    }

    /// The modes the display takes.
    std::vector<Mode> modes;
    /// What a query answers.
    ModeRecord current;
    bool queryFails = false;
    int queries = 0;
    std::vector<ModeRecord> requests;

private:
    void note(const std::string& step)
    {
        if (m_log)
            m_log->push_back("display " + step);
    }

    std::vector<std::string>* m_log;
};

inline std::ostream& operator<<(std::ostream& out, const ModeValues& v)
{
    return out << v.width << "x" << v.height << " " << v.colorBits << "bit " << v.frequency << "Hz";
}
