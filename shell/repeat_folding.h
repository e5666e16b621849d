#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

/// Keeps a flood of one message from burying the rest of a log: a message that repeats (the
/// same source, the same text but for its numbers) is written the first few times, then only
/// counted, and the count is written once the repeats stop for a while, or once a minute while
/// they go on. Times are milliseconds of any steady clock.
class RepeatFolding
{
public:
    /// How often a message is written before its repeats are only counted.
    static constexpr int WrittenInFull = 5;
    /// Repeats are counted out at least this often while they go on...
    static constexpr std::int64_t ReportEveryMs = 60'000;
    /// ...and once none came for this long.
    static constexpr std::int64_t QuietAfterMs = 5'000;
    /// Different messages tracked at once; beyond them the oldest is counted out and forgotten.
    static constexpr std::size_t MostTracked = 256;

    /// The lines to write now for this message from source, each "source: text": the counts
    /// that became due, then the message itself while it is among the first of its kind.
    std::vector<std::string> take(std::string_view source, std::string_view text,
                                  std::int64_t nowMs);
    /// The counts that became due by now: for a timer, so that a flood that stopped is counted
    /// out even when nothing else is logged after it.
    std::vector<std::string> due(std::int64_t nowMs);
    /// Every count not written yet: for the end of the log.
    std::vector<std::string> flush();

    /// What a message is known by: its source and its text with every run of digits as "#".
    static std::string kindOf(std::string_view source, std::string_view text);

private:
    struct Kind
    {
        /// The message as it was first written, to say what the count is of.
        std::string source;
        std::string sample;
        std::int64_t seen = 0;
        /// Repeats not written and not counted out yet.
        std::int64_t pending = 0;
        std::int64_t lastSeenMs = 0;
        std::int64_t lastReportMs = 0;
    };

    static std::string countLine(const Kind& kind);
    void collectDue(std::int64_t nowMs, std::vector<std::string>& lines);

    std::map<std::string, Kind> m_kinds;
};
