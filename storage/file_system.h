#pragma once

#include "bridge/save_outcome.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The file operations under the storage, the same on every platform: one implementation per
/// platform (file_system_posix.cpp, file_system_win32.cpp) behind these declarations, standard
/// library only. Paths are UTF-8 with "/" between folders ("\" also parts them on Windows);
/// on POSIX they pass to the system byte for byte. Nothing throws: every operation answers
/// with an Outcome that says why it did not do what was asked.
///
/// A stored file is the entry of its name in its folder. Where the platform follows links, a
/// link stands for the file it finally leads to only while that lies inside the link's folder;
/// on Windows a link (any reparse point) is neither read nor written through.
namespace FileSystem {

/// What became of an operation.
struct Outcome
{
    enum class Kind
    {
        Done,
        /// The file or its folder does not exist: an ordinary answer, not worth a warning.
        Missing,
        /// A rule of ours refused it (a link leading out, a read-only file, a name the
        /// platform would take for something else, a folder in the file's place, too large).
        Refused,
        /// The system refused it.
        Failed
    };
    Kind kind = Kind::Done;
    /// Why, in words for the log. When done, a note worth logging or empty (a replacement
    /// that stands but whose folder could not be flushed, say).
    std::string reason;
    /// Why, as a value: the system's error for a failure (or a folder missing), a read-only
    /// file or a folder in the file's place for a refusal. None where the request itself was
    /// refused (a link leading out, a name the platform would misread): that is no fault of
    /// the disk.
    SaveCause cause = SaveCause::None;

    bool done() const { return kind == Kind::Done; }
    static Outcome missing(std::string why, SaveCause cause = SaveCause::FolderMissing)
    {
        return {Kind::Missing, std::move(why), cause};
    }
    static Outcome refused(std::string why, SaveCause cause = SaveCause::None)
    {
        return {Kind::Refused, std::move(why), cause};
    }
    static Outcome failed(std::string why, SaveCause cause = SaveCause::Other)
    {
        return {Kind::Failed, std::move(why), cause};
    }
};

/// The cause behind one of the platform's error codes: errno on POSIX, a Win32 error code
/// (GetLastError) on Windows. Other for a code that says nothing a player could act on.
SaveCause causeOfSystemError(long code);

/// The mount point (POSIX) or the drive or share (Windows) that holds the folder at path, or
/// would hold it: a folder that is gone is told by the nearest one above it. Empty when it
/// cannot be told.
std::string volumeOf(const std::string& path);

/// Whether the platform's file names ignore letter case: two spellings are then one file.
extern const bool NamesIgnoreCase;

/// One entry of a folder, "." and ".." left out.
struct FolderEntry
{
    std::string name;
    /// A folder, or a link to one.
    bool folder = false;
};

/// The entries of a folder in the order the folder delivers them.
Outcome listFolder(const std::string& folder, std::vector<FolderEntry>& entries);

/// The file's last-write time in 100-ns intervals since 1601-01-01 UTC.
Outcome writeTime(const std::string& path, std::uint64_t& ticks);

/// Whether path names a file (not a folder) that exists, by any letter case the platform
/// ignores.
bool isFile(const std::string& path);

/// The file's whole content into bytes. A file that is not a regular file, larger than
/// maxBytes or (on Windows) hidden or a system file is refused.
Outcome readFile(const std::string& path, std::int64_t maxBytes, std::string& bytes);

/// Keeps the content that a replacement or a deletion does away with (the history of saves,
/// file_history.h). keep() is called at most once, just before the content goes: by then
/// everything that could refuse the change has been checked and the new content is on disk, so
/// what is kept is exactly what the change does away with. Nothing it does can stop the change.
class KeepOld
{
public:
    virtual ~KeepOld() = default;
    /// contentPath: the stored file itself, or the file inside the folder that a link in its
    /// place leads to; a regular file either way.
    virtual void keep(const std::string& contentPath) = 0;
    /// The change failed after keep(): the content stays where it was, so what was kept of it
    /// is no earlier version.
    virtual void discard() = 0;
};

/// Replaces the file's whole content atomically and durably: after a crash, a power cut or a
/// failure the file holds either its old content or the new one. An existing file keeps its
/// name as spelled on disk and its permissions; a read-only one is refused and left alone. The
/// old content of an existing regular file is handed to keepOld, when given, before it goes.
Outcome replaceFile(const std::string& path, std::string_view bytes, KeepOld* keepOld = nullptr);

/// Deletes the file durably; a link is removed, never what it leads to. A read-only file is
/// refused. What goes is handed to keepOld, when given: the file, or the file inside the folder
/// that a link leads to (which stays where it is).
Outcome deleteFile(const std::string& path, KeepOld* keepOld = nullptr);

/// As deleteFile, without waiting for the folder to reach the disk: for a version pruned from
/// the history, which the next save prunes again should a power cut bring it back. The wait
/// was a third of what the history added to a save.
Outcome pruneFile(const std::string& path);

/// What an entry is.
struct EntryStatus
{
    enum class Type
    {
        File,
        Folder,
        Link,
        /// A device, a pipe, a socket.
        Other
    };
    Type type = Type::Other;
    /// Bytes, for a file.
    std::int64_t size = 0;
    /// As writeTime.
    std::uint64_t writeTicks = 0;
};

/// What the entry at path is, without following a link in its place (folders on the way are
/// followed), or with followLinkInside, the file such a link leads to while that lies inside the
/// link's folder, as stored files are read. On Windows a link is never followed.
Outcome entryStatus(const std::string& path, EntryStatus& status, bool followLinkInside = false);

/// Makes the folder unless it exists; refuses a link (never followed) or a file in its place.
Outcome makeFolder(const std::string& path);

/// Gives the regular file at from a second name, to, in an existing folder: a hard link, or where
/// the file system makes none, a copy that keeps the write time and the permission bits,
/// flushed to disk before it takes the name. A file with set-id or sticky bits is copied
/// without them rather than linked. Never follows a link at from, never replaces an entry at
/// to (refused, and to then exists). Done with a note when it had to copy.
Outcome addName(const std::string& from, const std::string& to);

/// The temporaries that saves cut off by a crash left in folder (those of processes that no
/// longer run) are removed; the paths removed, and what could not be removed in problems.
std::vector<std::string> removeStaleTemporaries(const std::string& folder,
                                                std::vector<std::string>& problems);

/// Why Windows would not store a file of this bare name as that name, or empty: a reserved
/// device name (CON, NUL.xml, COM1.txt, ...), a trailing dot or space (which Windows drops, so
/// that "bob." would be "bob"), or a character it refuses. Checked on every platform's path by
/// the Windows implementation; here for every platform to ask.
std::string windowsNameRefusal(std::string_view name);

/// The identity of this process, as the name of a temporary carries it.
std::uint64_t currentProcessId();

/// Whether the process of this identity still runs (or cannot be told apart from one that does).
bool processRuns(std::uint64_t processId);

/// The name of a fresh temporary for a save by this process: hidden (leading dot) and ending in
/// ".tmp", so that no listing of profiles or documents takes it for one of them.
std::string temporaryName();

/// The process identity a temporary's name carries: nothing when the name is not a
/// temporary's, 0 when it is one that names no process.
std::optional<std::uint64_t> temporaryOwner(std::string_view name);

} // namespace FileSystem
