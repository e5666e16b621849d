/*
 * Folds repeated diagnostics messages by filing each under a kind: its source, a newline, then its
 * text with every run of digits turned into '#', so messages that differ only in numbers count as
 * one. take writes the first few of a kind in full and only counts the rest. collectDue runs at
 * the start of every take and from due; it turns a count into one summary line once the kind has
 * gone quiet or a report interval has passed, then forgets quiet kinds with nothing left to
 * report. flush reports every count still held without forgetting any kind.
 */
#include "shell/repeat_folding.h"

#include <algorithm>

std::string RepeatFolding::kindOf(std::string_view source, std::string_view text)
{
    std::string kind(source);
    kind += '\n';
    bool inDigits = false;
    // Example: source "net" with text "retry 12 of 300" gives the key "net\nretry # of #".
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            kind += c;
        else if (!inDigits)
            kind += '#';
        inDigits = digit;
    }
    return kind;
}

std::string RepeatFolding::countLine(const Kind& kind)
{
    // The sample says which message is meant; a long one need not be written whole again.
    constexpr std::size_t SampleChars = 200;
    // The sample is the text the kind was first seen with, so the summary quotes that one, cut to
    // 200 characters with "..." marking the cut.
    return kind.source + ": ... and " + std::to_string(kind.pending) + " more like \"" +
           kind.sample.substr(0, SampleChars) + (kind.sample.size() > SampleChars ? "...\"" : "\"");
}

void RepeatFolding::collectDue(std::int64_t nowMs, std::vector<std::string>& lines)
{
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        Kind& kind = it->second;
        const bool quiet = nowMs - kind.lastSeenMs >= QuietAfterMs;
        // A kind that keeps coming still reports every ReportEveryMs, so a steady flood shows up
        // in the log. A quiet kind reports here and then is erased in the same pass.
        if (kind.pending > 0 && (quiet || nowMs - kind.lastReportMs >= ReportEveryMs)) {
            lines.push_back(countLine(kind));
            kind.pending = 0;
            kind.lastReportMs = nowMs;
        }
        // A message that went quiet starts afresh when it comes again: it is news again.
        if (quiet && kind.pending == 0)
            it = m_kinds.erase(it);
        else
            ++it;
    }
}

std::vector<std::string> RepeatFolding::take(std::string_view source, std::string_view text,
                                             std::int64_t nowMs)
{
    std::vector<std::string> lines;
    // Due summaries go into lines before this message's own line, so they appear first in the
    // output.
    collectDue(nowMs, lines);
    const std::string key = kindOf(source, text);
    auto found = m_kinds.find(key);
    if (found == m_kinds.end()) {
        // The number of tracked kinds stays bounded. The evicted kind's pending count is written
        // out first so it is not lost.
        if (m_kinds.size() >= MostTracked) {
            // Many different messages at once: the one seen longest ago makes room.
            const auto oldest =
                std::min_element(m_kinds.begin(), m_kinds.end(), [](const auto& a, const auto& b) {
                    return a.second.lastSeenMs < b.second.lastSeenMs;
                });
            if (oldest->second.pending > 0)
                lines.push_back(countLine(oldest->second));
            m_kinds.erase(oldest);
        }
        found =
            m_kinds.emplace(key, Kind{std::string(source), std::string(text), 0, 0, nowMs, nowMs})
                .first;
    }
    Kind& kind = found->second;
    kind.lastSeenMs = nowMs;
    // seen counts every arrival of the kind; past WrittenInFull, arrivals only add to pending
    // until collectDue or flush reports them.
    if (++kind.seen <= WrittenInFull) {
        lines.push_back(kind.source + ": " + std::string(text));
        kind.lastReportMs = nowMs;
    } else {
        ++kind.pending;
    }
    return lines;
}

std::vector<std::string> RepeatFolding::due(std::int64_t nowMs)
{
    std::vector<std::string> lines;
    collectDue(nowMs, lines);
    return lines;
}

std::vector<std::string> RepeatFolding::flush()
{
    std::vector<std::string> lines;
    for (auto& [key, kind] : m_kinds) {
        if (kind.pending > 0) {
            lines.push_back(countLine(kind));
            kind.pending = 0;
        }
    }
    return lines;
}
