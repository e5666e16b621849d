#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The host tells its guard, one line at a time, which desktop settings it changed:
//
//   claim <setting> <restore> <set>   put <restore> back once the host is gone, if the setting
//                                     still shows <set> (the value the host gave it)
//   release <setting>                 the host handed the setting back itself
//
// Settings and values are tokens the guard knows how to read and write ("mode:DUMMY0" and a
// mode id, say); each is 1 to 200 printable ASCII characters without spaces.

/// One line from the host.
struct GuardMessage
{
    enum class Kind
    {
        Claim,
        Release
    };
    Kind kind = Kind::Claim;
    std::string setting;
    /// For a claim: the user's value, to be put back.
    std::string restore;
    /// For a claim: the value the host gave the setting.
    std::string set;

    bool operator==(const GuardMessage&) const = default;
};

/// Whether text can travel as one field of a line.
bool isGuardToken(std::string_view text);
/// The line for a claim or a release, '\n' included; empty when a field is not a token.
std::string formatGuardLine(const GuardMessage& message);
/// One line without its '\n'; nullopt, with the reason, for anything that is not a message.
std::optional<GuardMessage> parseGuardLine(std::string_view line, std::string& reason);

/// Cuts a byte stream into lines. A line longer than the longest message is dropped whole.
class GuardLineBuffer
{
public:
    /// Calls onLine for each complete line, and onOverlong once for each line dropped.
    void feed(std::string_view bytes, const std::function<void(std::string_view)>& onLine,
              const std::function<void()>& onOverlong);

private:
    std::string m_partial;
    bool m_skipping = false;
};

/// A setting the host changed and has not handed back.
struct GuardClaim
{
    std::string restore;
    std::string set;

    bool operator==(const GuardClaim&) const = default;
};

/// The settings the host holds, as its messages leave them.
class GuardLedger
{
public:
    /// A claim on a setting already held keeps the value to restore and only updates what the
    /// host set: the user's value is the one in force before the host first changed it.
    void apply(const GuardMessage& message);
    const std::map<std::string, GuardClaim>& claims() const { return m_claims; }

private:
    std::map<std::string, GuardClaim> m_claims;
};

/// A setting to put back, and its value.
struct Restoration
{
    std::string setting;
    std::string value;

    bool operator==(const Restoration&) const = default;
};

/// Reads a setting's current value; nullopt when it cannot be read.
using ReadSetting = std::function<std::optional<std::string>(const std::string& setting)>;

/// What to put back once the host is gone: each claim whose setting still shows what the host
/// set. One that shows anything else is the user's again and is left alone, as is one that
/// cannot be read; `skipped` gets a line saying why for each of those.
std::vector<Restoration> dueRestorations(const GuardLedger& ledger, const ReadSetting& current,
                                         std::vector<std::string>* skipped = nullptr);
