/*
 * Carries the host-to-guard protocol end to end: formatGuardLine builds a line, GuardLineBuffer
 * cuts incoming bytes back into lines, parseGuardLine turns each line into a GuardMessage,
 * GuardLedger folds the messages into the claims still held, and dueRestorations compares those
 * claims with current values once the host is gone. Each field is checked by isGuardToken, so no
 * field can hold the space that separates fields or the '\n' that ends a line.
 */
#include "guard/guard_ledger.h"

#include <algorithm>

namespace {

constexpr std::size_t MaxToken = 200;
// "claim", three tokens, their spaces.
constexpr std::size_t MaxLine = 5 + 3 * (1 + MaxToken);

// Splits at each single space, so two spaces in a row, or a space at either end, give an empty
// field that isGuardToken then rejects. The result always holds at least one field; an empty line
// gives one empty field.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t space = line.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        fields.push_back(line.substr(start, end - start));
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    return fields;
}

} // namespace

bool isGuardToken(std::string_view text)
{
    // The range test rejects spaces, control characters and DEL, and also every byte from 0x80 up,
    // whether char is signed or not.
    return !text.empty() && text.size() <= MaxToken &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

std::string formatGuardLine(const GuardMessage& message)
{
    if (!isGuardToken(message.setting))
        return {};
    // A release carries only the setting; its restore and set fields are not checked.
    if (message.kind == GuardMessage::Kind::Release)
        return "release " + message.setting + "\n";
    if (!isGuardToken(message.restore) || !isGuardToken(message.set))
        return {};
    return "claim " + message.setting + " " + message.restore + " " + message.set + "\n";
}

std::optional<GuardMessage> parseGuardLine(std::string_view line, std::string& reason)
{
    const std::vector<std::string_view> fields = splitFields(line);
    // The keyword is checked as a token too, so an empty line is refused here.
    if (!std::all_of(fields.begin(), fields.end(), isGuardToken)) {
        reason = "a field is empty, too long or holds a character that is not printable ASCII";
        return std::nullopt;
    }
    GuardMessage message;
    // fields[0] always exists, because splitFields returns at least one field.
    if (fields[0] == "claim" && fields.size() == 4) {
        message.kind = GuardMessage::Kind::Claim;
        message.restore = fields[2];
        message.set = fields[3];
    } else if (fields[0] == "release" && fields.size() == 2) {
        message.kind = GuardMessage::Kind::Release;
    } else {
        reason = "not \"claim SETTING RESTORE SET\" or \"release SETTING\"";
        return std::nullopt;
    }
    message.setting = fields[1];
    return message;
}

void GuardLineBuffer::feed(std::string_view bytes,
                           const std::function<void(std::string_view)>& onLine,
                           const std::function<void()>& onOverlong)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Once a line passes MaxLine, the rest of it up to its '\n' is discarded without being
        // stored, and onOverlong is called just once for that line.
        if (!m_skipping) {
            m_partial.append(piece);
            if (m_partial.size() > MaxLine) {
                m_partial.clear();
                m_skipping = true;
                onOverlong();
            }
        }
        // Bytes after the last '\n' stay in m_partial for the next feed. A line is passed on only
        // once its '\n' arrives.
        if (end == std::string_view::npos)
            return;
        // The view points into m_partial, which is cleared right after, so onLine must copy
        // anything it keeps.
        if (!m_skipping)
            onLine(m_partial);
        m_partial.clear();
        m_skipping = false;
        bytes.remove_prefix(end + 1);
    }
}

void GuardLedger::apply(const GuardMessage& message)
{
    if (message.kind == GuardMessage::Kind::Release) {
        // A release of a setting that is not held erases nothing.
        m_claims.erase(message.setting);
        return;
    }
    // Example: "claim mode:A 10 20" followed by "claim mode:A 20 30" leaves restore 10 and set 30.
    const auto [claim, added] = m_claims.try_emplace(message.setting, message.restore, message.set);
    if (!added)
        claim->second.set = message.set;
}

std::vector<Restoration> dueRestorations(const GuardLedger& ledger, const ReadSetting& current,
                                         std::vector<std::string>* skipped)
{
    std::vector<Restoration> due;
    for (const auto& [setting, claim] : ledger.claims()) {
        const std::optional<std::string> now = current(setting);
        if (!now) {
            if (skipped)
                skipped->push_back(setting + " cannot be read; left as it is");
        } else if (*now != claim.set) {
            if (skipped)
                skipped->push_back(setting + " shows " + *now + ", not the host's " + claim.set +
                                   ": the user changed it; left as it is");
        } else if (claim.restore != claim.set) {
            due.push_back({setting, claim.restore});
        }
    }
    return due;
}
