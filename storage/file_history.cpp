// The history of the saves: naming, keeping and pruning versions, and reading them back, over
// the platform's file operations.

#include "storage/file_history.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace FileHistory {

namespace {

using FileSystem::EntryStatus;
using FileSystem::Outcome;

// "20261213T225900.123Z-0001": the stamp that starts every version's name.
constexpr std::size_t kStampLength = 25;
constexpr std::string_view kDeletedMark = "-deleted";
constexpr int kMaxSequence = 9999;
// A name taken by a version made meanwhile is followed by the next one; beyond a few, something
// else is wrong.
constexpr int kNamingAttempts = 8;

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

/// The stored file's extension, its dot included ("" for none): versions end in it, so that one
/// opens as the file itself would.
std::string_view extensionOf(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : fileName.substr(dot);
}

/// The number of the digits at text[at, at + count); nothing when one is not a digit.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::int64_t nowMs()
{
    const auto now =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    // A clock before 1970 is broken; the history's names start there.
    return std::max<std::int64_t>(0, now.time_since_epoch().count());
}

/// The stamp after this one, in name order.
Stamp following(Stamp stamp)
{
    if (stamp.sequence < kMaxSequence) {
        ++stamp.sequence;
    } else {
        ++stamp.keptAtMs;
        stamp.sequence = 1;
    }
    return stamp;
}

/// Newest first: by time, then sequence; a deleted mark after a plain version of the same stamp,
/// which only a folder that is not ours alone can hold.
bool newerFirst(const Version& a, const Version& b)
{
    if (a.stamp.keptAtMs != b.stamp.keptAtMs)
        return a.stamp.keptAtMs > b.stamp.keptAtMs;
    if (a.stamp.sequence != b.stamp.sequence)
        return a.stamp.sequence > b.stamp.sequence;
    if (a.stamp.deleted != b.stamp.deleted)
        return a.stamp.deleted;
    return a.name > b.name;
}

std::string typeRefusal(EntryStatus::Type type, const char* expected)
{
    switch (type) {
    case EntryStatus::Type::Link:
        return "it is a link, which is not followed";
    case EntryStatus::Type::Folder:
        return "it is a folder";
    case EntryStatus::Type::File:
        return "a file stands in its place";
    case EntryStatus::Type::Other:
        break;
    }
    return std::string("it is neither a file nor a folder, not ") + expected;
}

/// The entry's status, when it is what is expected (a link is never followed); else why not.
Outcome entryOfType(const std::string& path, EntryStatus::Type wanted, const char* expected,
                    EntryStatus& status)
{
    if (Outcome found = FileSystem::entryStatus(path, status); !found.done())
        return found;
    if (status.type != wanted)
        return Outcome::refused(typeRefusal(status.type, expected));
    return {};
}

/// A folder of the history, when it is a plain folder and not a link or anything else.
Outcome plainFolder(const std::string& path)
{
    EntryStatus status;
    return entryOfType(path, EntryStatus::Type::Folder, "a folder", status);
}

/// The history's folder for fileName, when .history and it are plain folders.
Outcome fileFolder(const std::string& dataFolder, const std::string& fileName, std::string& folder)
{
    if (const std::string refusal = fileNameRefusal(fileName); !refusal.empty())
        return Outcome::refused(refusal);
    const std::string root = dataFolder + '/' + std::string(FolderName);
    if (Outcome outcome = plainFolder(root); !outcome.done()) {
        outcome.reason = root + ": " + outcome.reason;
        return outcome;
    }
    folder = root + '/' + fileName;
    if (Outcome outcome = plainFolder(folder); !outcome.done()) {
        outcome.reason = folder + ": " + outcome.reason;
        return outcome;
    }
    return {};
}

/// The versions in a file's folder, newest first; whether leftovers of copies cut off by a crash
/// lie there.
Outcome scanVersions(const std::string& folder, const std::string& fileName, const Limits& limits,
                     std::vector<Version>& versions, bool& temporaries, Notes& passedOver)
{
    std::vector<FileSystem::FolderEntry> entries;
    const Outcome listed = FileSystem::listFolder(folder, entries);
    if (!listed.done())
        return listed;
    for (const FileSystem::FolderEntry& entry : entries) {
        const std::string path = folder + '/' + entry.name;
        if (FileSystem::temporaryOwner(entry.name)) {
            temporaries = true;
            continue;
        }
        const std::optional<Stamp> stamp = parseVersionName(entry.name, fileName);
        if (!stamp) {
            passedOver.push_back(path + ": not a version of " + fileName);
            continue;
        }
        EntryStatus status;
        if (const Outcome found = entryOfType(path, EntryStatus::Type::File, "a version", status);
            !found.done()) {
            passedOver.push_back(path + ": " + found.reason);
            continue;
        }
        if (status.size > limits.versionBytes) {
            passedOver.push_back(path + ": its " + std::to_string(status.size) +
                                 " bytes exceed the limit of " +
                                 std::to_string(limits.versionBytes));
            continue;
        }
        versions.push_back({entry.name, *stamp, status.size, status.writeTicks});
    }
    std::sort(versions.begin(), versions.end(), newerFirst);
    return {};
}

} // namespace

std::string versionName(const Stamp& stamp, std::string_view fileName)
{
    if (stamp.keptAtMs < 0 || stamp.keptAtMs > LatestMs || stamp.sequence < 1 ||
        stamp.sequence > kMaxSequence)
        return {};
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds(stamp.keptAtMs)};
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> clock(time - day);
    // Room beyond the stamp for what the compiler cannot rule out; the ranges above keep to it.
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d.%03dZ-%04d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()),
                  int(clock.subseconds().count()), stamp.sequence);
    std::string name(text, kStampLength);
    if (stamp.deleted)
        name += kDeletedMark;
    name += extensionOf(fileName);
    return name;
}

std::optional<Stamp> parseVersionName(std::string_view name, std::string_view fileName)
{
    if (name.size() < kStampLength || name[8] != 'T' || name[15] != '.' || name[19] != 'Z' ||
        name[20] != '-')
        return std::nullopt;
    const auto year = digitsAt(name, 0, 4);
    const auto month = digitsAt(name, 4, 2);
    const auto day = digitsAt(name, 6, 2);
    const auto hour = digitsAt(name, 9, 2);
    const auto minute = digitsAt(name, 11, 2);
    const auto second = digitsAt(name, 13, 2);
    const auto millisecond = digitsAt(name, 16, 3);
    const auto sequence = digitsAt(name, 21, 4);
    if (!year || !month || !day || !hour || !minute || !second || !millisecond || !sequence ||
        *year < 1970 || *hour > 23 || *minute > 59 || *second > 59 || *sequence < 1)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                              std::chrono::day(unsigned(*day))};
    if (!date.ok())
        return std::nullopt;

    Stamp stamp;
    std::string_view rest = name.substr(kStampLength);
    if (rest.substr(0, kDeletedMark.size()) == kDeletedMark) {
        stamp.deleted = true;
        rest.remove_prefix(kDeletedMark.size());
    }
    // Windows keeps a name's letter case but compares without it.
    if (!equalsIgnoringAsciiCase(rest, extensionOf(fileName)))
        return std::nullopt;
    const std::int64_t dayMs = std::int64_t(sys_days(date).time_since_epoch().count()) * 86'400'000;
    stamp.keptAtMs =
        dayMs + ((std::int64_t(*hour) * 60 + *minute) * 60 + *second) * 1000 + *millisecond;
    stamp.sequence = *sequence;
    return stamp;
}

std::string fileNameRefusal(std::string_view fileName)
{
    if (fileName.empty())
        return "the name is empty";
    if (fileName.find_first_of("/\\") != std::string_view::npos)
        return "the name holds a folder separator";
    if (fileName.front() == '.')
        return "a hidden name is not one of the stored files";
    return {};
}

Keeper::Keeper(std::string dataFolder, std::string fileName, bool deleting, Limits limits)
    : m_dataFolder(std::move(dataFolder)), m_fileName(std::move(fileName)), m_deleting(deleting),
      m_limits(limits)
{}

void Keeper::keep(const std::string& contentPath)
{
    if (!m_kept.empty())
        return;
    if (const std::string refusal = fileNameRefusal(m_fileName); !refusal.empty()) {
        m_problems.push_back(m_fileName + ": " + refusal);
        return;
    }
    // Made on the first change that has something to keep, one folder at a time, never through
    // a link: a .history that is a link or a file stops the history here and nothing else.
    const std::string root = m_dataFolder + '/' + std::string(FolderName);
    const std::string folder = root + '/' + m_fileName;
    for (const std::string& path : {root, folder}) {
        if (const Outcome made = FileSystem::makeFolder(path); !made.done()) {
            m_problems.push_back(path + ": " + made.reason);
            return;
        }
    }
    EntryStatus content;
    if (const Outcome found = FileSystem::entryStatus(contentPath, content); !found.done()) {
        m_problems.push_back(contentPath + ": " + found.reason);
        return;
    }
    std::vector<Version> versions;
    bool temporaries = false;
    if (const Outcome scanned =
            scanVersions(folder, m_fileName, m_limits, versions, temporaries, m_notes);
        !scanned.done()) {
        // Without the versions there is no pruning and no name that sorts after them.
        m_problems.push_back(folder + ": " + scanned.reason);
        return;
    }

    // Named after the newest so that name order stays the order of keeping even when the clock
    // went back: the oldest by name are the oldest kept, which pruning takes first.
    Stamp stamp{nowMs(), 1, m_deleting};
    if (!versions.empty() && stamp.keptAtMs <= versions.front().stamp.keptAtMs) {
        stamp = following(versions.front().stamp);
        stamp.deleted = m_deleting;
    }

    // Room for the new version first: what stays is the newest run of versions that fits
    // beside it, however far the host gets afterwards.
    const int maxVersions = std::max(1, m_limits.versions);
    int keptCount = 0;
    std::int64_t keptBytes = content.size;
    bool pruning = false;
    for (const Version& version : versions) {
        pruning =
            pruning || keptCount + 1 >= maxVersions || keptBytes + version.size > m_limits.bytes;
        if (!pruning) {
            ++keptCount;
            keptBytes += version.size;
            continue;
        }
        const std::string path = folder + '/' + version.name;
        const Outcome removed = FileSystem::pruneFile(path);
        if (!removed.done() && removed.kind != Outcome::Kind::Missing)
            m_problems.push_back(path + ": not pruned: " + removed.reason);
    }

    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
        const std::string name = versionName(stamp, m_fileName);
        if (name.empty()) {
            // Only a version dated near the year 9999, or a clock there, leaves no name after it.
            m_problems.push_back(folder + ": no version name can follow " +
                                 (versions.empty() ? "the clock's time" : versions.front().name));
            break;
        }
        const std::string path = folder + '/' + name;
        const Outcome added = FileSystem::addName(contentPath, path);
        if (added.done()) {
            m_kept = path;
            if (!added.reason.empty())
                m_notes.push_back(path + ": " + added.reason);
            break;
        }
        EntryStatus taken;
        if (attempt + 1 < kNamingAttempts && FileSystem::entryStatus(path, taken).done()) {
            stamp = following(stamp);
            continue;
        }
        m_problems.push_back(contentPath + ": not kept as " + path + ": " + added.reason);
        break;
    }
    if (temporaries)
        FileSystem::removeStaleTemporaries(folder, m_problems);
}

void Keeper::discard()
{
    if (m_kept.empty())
        return;
    if (const Outcome removed = FileSystem::deleteFile(m_kept); !removed.done())
        m_problems.push_back(m_kept +
                             ": the change failed, but this copy of the content it "
                             "left in place cannot be removed: " +
                             removed.reason);
    m_kept.clear();
}

Outcome addVersions(const std::string& dataFolder, const std::string& fileName,
                    const std::vector<Arrival>& arrivals, const Limits& limits, int& added,
                    Notes& problems)
{
    added = 0;
    if (const std::string refusal = fileNameRefusal(fileName); !refusal.empty())
        return Outcome::refused(fileName + ": " + refusal);
    const std::string root = dataFolder + '/' + std::string(FolderName);
    const std::string folder = root + '/' + fileName;
    for (const std::string& path : {root, folder}) {
        if (Outcome made = FileSystem::makeFolder(path); !made.done()) {
            made.reason = path + ": " + made.reason;
            return made;
        }
    }
    std::vector<Version> here;
    bool temporaries = false;
    if (Outcome scanned = scanVersions(folder, fileName, limits, here, temporaries, problems);
        !scanned.done()) {
        scanned.reason = folder + ": " + scanned.reason;
        return scanned;
    }

    // Both in one list, newest first; an arrival is told by an index past the versions here.
    struct Candidate
    {
        Version version;
        std::size_t arrival;
    };
    constexpr std::size_t kHere = std::size_t(-1);
    std::vector<Candidate> all;
    for (const Version& version : here)
        all.push_back({version, kHere});
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        const std::optional<Stamp> stamp = parseVersionName(arrivals[i].name, fileName);
        if (!stamp) {
            problems.push_back(arrivals[i].name + ": not a version of " + fileName);
            continue;
        }
        const bool known = std::any_of(all.begin(), all.end(), [&](const Candidate& candidate) {
            return candidate.version.stamp.keptAtMs == stamp->keptAtMs &&
                   candidate.version.stamp.sequence == stamp->sequence &&
                   candidate.version.stamp.deleted == stamp->deleted;
        });
        if (!known)
            all.push_back(
                {{arrivals[i].name, *stamp, std::int64_t(arrivals[i].bytes.size()), 0}, i});
    }
    std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
        return newerFirst(a.version, b.version);
    });

    // The rule of keeping, with nothing new of its own: the newest stays whatever its size.
    // What no longer fits goes first, so that the history keeps to its bounds throughout.
    const int maxVersions = std::max(1, limits.versions);
    int keptCount = 0;
    std::int64_t keptBytes = 0;
    bool pruning = false;
    std::vector<const Candidate*> toWrite;
    for (const Candidate& candidate : all) {
        pruning = pruning || keptCount >= maxVersions ||
                  (keptCount > 0 && keptBytes + candidate.version.size > limits.bytes);
        if (!pruning) {
            ++keptCount;
            keptBytes += candidate.version.size;
            if (candidate.arrival != kHere)
                toWrite.push_back(&candidate);
            continue;
        }
        if (candidate.arrival != kHere)
            continue;
        const std::string path = folder + '/' + candidate.version.name;
        const Outcome removed = FileSystem::pruneFile(path);
        if (!removed.done() && removed.kind != Outcome::Kind::Missing)
            problems.push_back(path + ": not pruned: " + removed.reason);
    }
    for (const Candidate* candidate : toWrite) {
        const std::string path = folder + '/' + candidate->version.name;
        // Only into a free name: whatever stands there was passed over, and is never written
        // through.
        EntryStatus taken;
        if (FileSystem::entryStatus(path, taken).kind != Outcome::Kind::Missing) {
            problems.push_back(path + ": not written: something else holds its name");
            continue;
        }
        const Outcome written = FileSystem::replaceFile(path, arrivals[candidate->arrival].bytes);
        if (written.done())
            ++added;
        else
            problems.push_back(path + ": not written: " + written.reason);
    }
    if (temporaries)
        FileSystem::removeStaleTemporaries(folder, problems);
    return {};
}

Outcome listFiles(const std::string& dataFolder, std::vector<std::string>& fileNames,
                  Notes& passedOver)
{
    const std::string root = dataFolder + '/' + std::string(FolderName);
    if (Outcome outcome = plainFolder(root); !outcome.done()) {
        outcome.reason = root + ": " + outcome.reason;
        return outcome;
    }
    std::vector<FileSystem::FolderEntry> entries;
    const Outcome listed = FileSystem::listFolder(root, entries);
    for (const FileSystem::FolderEntry& entry : entries) {
        const std::string path = root + '/' + entry.name;
        if (const std::string refusal = fileNameRefusal(entry.name); !refusal.empty()) {
            passedOver.push_back(path + ": " + refusal);
            continue;
        }
        if (const Outcome found = plainFolder(path); !found.done()) {
            passedOver.push_back(path + ": " + found.reason);
            continue;
        }
        fileNames.push_back(entry.name);
    }
    if (!listed.done())
        return Outcome{listed.kind, root + ": " + listed.reason};
    return {};
}

Outcome listVersions(const std::string& dataFolder, const std::string& fileName,
                     const Limits& limits, std::vector<Version>& versions, Notes& passedOver)
{
    std::string folder;
    if (Outcome found = fileFolder(dataFolder, fileName, folder); !found.done())
        return found;
    bool temporaries = false;
    Outcome scanned = scanVersions(folder, fileName, limits, versions, temporaries, passedOver);
    if (!scanned.done())
        scanned.reason = folder + ": " + scanned.reason;
    return scanned;
}

Outcome readVersion(const std::string& dataFolder, const std::string& fileName,
                    const std::string& versionName, const Limits& limits, std::string& bytes)
{
    if (!parseVersionName(versionName, fileName))
        return Outcome::refused(versionName + " is not the name of a version of " + fileName);
    std::string folder;
    if (Outcome found = fileFolder(dataFolder, fileName, folder); !found.done())
        return found;
    const std::string path = folder + '/' + versionName;
    EntryStatus status;
    if (Outcome found = entryOfType(path, EntryStatus::Type::File, "a version", status);
        !found.done()) {
        found.reason = path + ": " + found.reason;
        return found;
    }
    Outcome read = FileSystem::readFile(path, limits.versionBytes, bytes);
    if (!read.done())
        read.reason = path + ": " + read.reason;
    return read;
}

} // namespace FileHistory
