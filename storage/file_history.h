#pragma once

#include "storage/file_system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The history of the saves: the versions that replacements and deletions did away with, kept
/// in the data folder out of the game's sight, so that a player can get a save back. Standard
/// library only, over FileSystem, so that the Windows side keeps and tests it as well.
///
/// On disk: <data folder>/.history/<file name as stored>/<version>, one folder per stored file
/// ("Alice.xml", "hs.dat") and one file per kept version, named by when it was kept so that the
/// names sort by time: "20261213T225900.123Z-0001.xml", the file's own extension last, and
/// "...-0001-deleted.xml" for the last content of a file that was deleted. A version is a hard
/// link to the content it keeps (nothing is copied), or a copy where the file system has no
/// links. Nothing in the history is ever followed through a link.
namespace FileHistory {

/// Hidden by its leading dot, which no player name may have, and a folder, which no listing of
/// profiles or documents takes: nothing the game names reaches it.
inline constexpr std::string_view FolderName = ".history";

struct Limits
{
    /// Versions of one file, the newest included.
    int versions = 20;
    /// Bytes of one file's versions together; the newest stays whatever its size.
    std::int64_t bytes = std::int64_t{4} * 1024 * 1024;
    /// The storage neither reads nor stores a larger document (FileHandler::MaxDocumentBytes),
    /// so a larger file in the history is none of ours: never read, counted or removed.
    std::int64_t versionBytes = std::int64_t{64} * 1024 * 1024;
};

/// What a version's name says.
struct Stamp
{
    /// When the version was replaced or deleted, in milliseconds since 1970 UTC.
    std::int64_t keptAtMs = 0;
    /// 1 to 9999, for versions kept within the same millisecond.
    int sequence = 1;
    /// The file's last content before it was deleted.
    bool deleted = false;
};

/// The latest time a name can carry: 9999-12-31T23:59:59.999Z.
inline constexpr std::int64_t LatestMs = 253402300799999;

/// The version's name for a stored file of this name; empty for a time outside 1970 to
/// LatestMs or a sequence outside 1 to 9999.
std::string versionName(const Stamp& stamp, std::string_view fileName);

/// What the name of a version of this stored file says; nothing for a name that is not one.
std::optional<Stamp> parseVersionName(std::string_view name, std::string_view fileName);

/// Why fileName cannot name a stored file with a history, or empty: the history's folders are
/// named by the stored files, plain names of the data folder.
std::string fileNameRefusal(std::string_view fileName);

struct Version
{
    /// Its file name in the history.
    std::string name;
    Stamp stamp;
    /// Bytes.
    std::int64_t size = 0;
    /// When the game wrote this content (the file's write time, which a version keeps), in
    /// 100-ns intervals since 1601 UTC; 0 when unknown.
    std::uint64_t writeTicks = 0;
};

/// Lines for the log: an entry passed over, a step that failed, each with why.
using Notes = std::vector<std::string>;

/// Keeps what a replacement or a deletion of dataFolder/fileName does away with as that file's
/// newest version (FileSystem::KeepOld): first the older versions are pruned to leave it room
/// within the limits, oldest first, so that the history holds to its bounds at every moment,
/// even when the host dies in the middle; then the version is linked in. Whatever fails is noted
/// and never stops the change.
class Keeper final : public FileSystem::KeepOld
{
public:
    Keeper(std::string dataFolder, std::string fileName, bool deleting, Limits limits = {});

    void keep(const std::string& contentPath) override;
    void discard() override;

    /// The path of the version made; empty when none was.
    const std::string& kept() const { return m_kept; }
    /// Why the content was not kept or the history not pruned: worth a warning.
    const Notes& problems() const { return m_problems; }
    /// Entries of the history passed over, and a version that had to be copied.
    const Notes& notes() const { return m_notes; }

private:
    std::string m_dataFolder;
    std::string m_fileName;
    bool m_deleting;
    Limits m_limits;
    std::string m_kept;
    Notes m_problems;
    Notes m_notes;
};

/// A version made elsewhere (one an archive of saves brought), by its name there and its bytes.
struct Arrival
{
    std::string name;
    std::string_view bytes;
};

/// Adds versions made elsewhere to the history of dataFolder/fileName, as keeping does: the
/// union of those already there and those arriving is held to the limits, the newest run kept,
/// so an arrival older than what fits is never written and a version here that no longer fits is
/// pruned. An arrival whose stamp the history holds already (the same version, come back) is not
/// written again, nor is one whose name is not a version of fileName's. Each is written whole
/// and durably or not at all. added counts those written; what went wrong is in problems.
FileSystem::Outcome addVersions(const std::string& dataFolder, const std::string& fileName,
                                const std::vector<Arrival>& arrivals, const Limits& limits,
                                int& added, Notes& problems);

/// The stored files that the history holds a folder for, in the folder's order. Anything else in
/// it (a file, a link, a hidden name) is passed over, with why. Missing when there is no
/// history; refused when .history is a link or no folder.
FileSystem::Outcome listFiles(const std::string& dataFolder, std::vector<std::string>& fileNames,
                              Notes& passedOver);

/// The versions of one stored file, newest first: regular files named as versions of it, no
/// larger than limits.versionBytes. Anything else in its folder is passed over, with why.
FileSystem::Outcome listVersions(const std::string& dataFolder, const std::string& fileName,
                                 const Limits& limits, std::vector<Version>& versions,
                                 Notes& passedOver);

/// The whole content of one version, as listVersions lists it: refused for a name that is not a
/// version of the file, a link, anything but a regular file or a file above
/// limits.versionBytes, and when the history's folders are not plain folders.
FileSystem::Outcome readVersion(const std::string& dataFolder, const std::string& fileName,
                                const std::string& versionName, const Limits& limits,
                                std::string& bytes);

} // namespace FileHistory
