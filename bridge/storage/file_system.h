#pragma once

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

    bool done() const { return kind == Kind::Done; }
    static Outcome missing(std::string why) { return {Kind::Missing, std::move(why)}; }
    static Outcome refused(std::string why) { return {Kind::Refused, std::move(why)}; }
    static Outcome failed(std::string why) { return {Kind::Failed, std::move(why)}; }
};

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

/// Replaces the file's whole content atomically and durably: after a crash, a power cut or a
/// failure the file holds either its old content or the new one. An existing file keeps its
/// name as spelled on disk and its permissions; a read-only one is refused and left alone.
Outcome replaceFile(const std::string& path, std::string_view bytes);

/// Deletes the file durably; a link is removed, never what it leads to. A read-only file is
/// refused.
Outcome deleteFile(const std::string& path);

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
