// The file operations under the storage on POSIX systems.

#include "storage/file_system.h"
#include "storage/file_system_shared.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

const bool NamesIgnoreCase = false;

namespace {

// Seconds from the 1601 epoch of Windows file times to the Unix epoch.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;

std::string errorText(int error)
{
    return std::strerror(error);
}

/// The outcome of a failed system call, by its errno.
Outcome fromErrno(int error, const std::string& what)
{
    if (error == ENOENT || error == ENOTDIR)
        return Outcome::missing(what + ": " + errorText(error), causeOfSystemError(error));
    return Outcome::failed(what + ": " + errorText(error), causeOfSystemError(error));
}

/// The owner's write bit is off: the user's word that the file stays as it is.
Outcome readOnlyRefusal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%o", unsigned(mode & 07777));
    return Outcome::refused(std::string("it is read-only (mode ") + text + ")",
                            SaveCause::ReadOnly);
}

/// The folder part of a path ("." when there is none) and the bare name after it.
struct SplitPath
{
    std::string folder;
    std::string name;
};

SplitPath splitPath(const std::string& path)
{
    const std::size_t separator = path.rfind('/');
    if (separator == std::string::npos)
        return {".", path};
    return {separator == 0 ? "/" : path.substr(0, separator), path.substr(separator + 1)};
}

/// Closes a descriptor on every way out.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    /// Takes another descriptor, closing the one held.
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    /// Closes now, so that a late write error (NFS, quota) is seen; errno is kept on failure.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

/// Closes a folder stream on every way out.
class FolderStream
{
public:
    explicit FolderStream(const std::string& folder) : m_dir(::opendir(folder.c_str())) {}
    ~FolderStream()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;

    DIR* get() const { return m_dir; }

private:
    DIR* m_dir;
};

/// A path as the C library returns it from realpath(), freed on every way out.
struct FreeDeleter
{
    void operator()(char* p) const { std::free(p); }
};
using RealPath = std::unique_ptr<char, FreeDeleter>;

/// Where a stored file's content lives: the entry itself, or the file a link in its place leads
/// to.
struct StoredEntry
{
    std::string folder; // the folder holding the content
    std::string name;   // the content's entry in that folder
};

/// For a stored file that is a link: the file it finally leads to, when that lies inside the
/// folder the link is stored in. A link leading out, one that leads nowhere, or a folder that
/// cannot be resolved gives nothing, with the reason in *reason.
std::optional<StoredEntry> linkTargetInside(const std::string& folderPath, const std::string& path,
                                            std::string* reason)
{
    const RealPath folder(::realpath(folderPath.c_str(), nullptr));
    if (!folder) {
        *reason = "its folder cannot be resolved: " + errorText(errno);
        return std::nullopt;
    }
    const RealPath target(::realpath(path.c_str(), nullptr));
    if (!target) {
        *reason = "it is a link that leads nowhere: " + errorText(errno);
        return std::nullopt;
    }
    const std::string_view folderView(folder.get());
    const std::string_view targetView(target.get());
    // "/" is the only canonical folder that already ends in a separator.
    const std::size_t prefix = folderView == "/" ? 1 : folderView.size() + 1;
    const bool inside = targetView.size() > prefix &&
                        targetView.substr(0, folderView.size()) == folderView &&
                        targetView[prefix - 1] == '/';
    if (!inside) {
        *reason = "it is a link to " + std::string(targetView) + ", outside the data folder";
        return std::nullopt;
    }
    const std::size_t separator = targetView.rfind('/');
    return StoredEntry{std::string(targetView.substr(0, separator == 0 ? 1 : separator)),
                       std::string(targetView.substr(separator + 1))};
}

/// The entry at folder/name as it stands in the folder, without following a link.
bool statEntry(int folderFd, const std::string& name, struct stat* status)
{
    return ::fstatat(folderFd, name.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0;
}

/// A time of the file system in 100-ns intervals since 1601; refused when it cannot be counted so.
Outcome ticksOf(const decltype(stat::st_mtim)& time, std::uint64_t& ticks)
{
    const std::int64_t seconds = time.tv_sec;
    if (seconds < -kSecondsFrom1601To1970)
        return Outcome::refused("its write time lies before 1601");
    const auto sinceEpoch = std::uint64_t(seconds + kSecondsFrom1601To1970);
    const auto fraction = std::uint64_t(time.tv_nsec) / 100;
    if (sinceEpoch > (std::numeric_limits<std::uint64_t>::max() - fraction) / kTicksPerSecond)
        return Outcome::refused("its write time lies too far ahead");
    ticks = sinceEpoch * kTicksPerSecond + fraction;
    return {};
}

/// Opens a folder to work relative to it, so that the entries looked at and the entries
/// changed are in the same folder.
int openFolder(const std::string& folder)
{
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

/// True when the entry is a folder, or a link to one; an entry that cannot be examined is not.
bool entryIsFolder(DIR* dir, const dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat status = {};
    return ::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

/// Makes a finished rename or unlink durable. A file system that cannot sync folders (EINVAL)
/// has nothing to flush. The change itself stands either way: a failure only leaves its
/// durability in doubt, which the outcome notes.
Outcome syncFolder(int folderFd)
{
    if (::fsync(folderFd) != 0 && errno != EINVAL)
        return {Outcome::Kind::Done, "the folder cannot be flushed to disk: " + errorText(errno)};
    return {};
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

/// Creates a fresh temporary file in the folder; -1 with errno on failure.
int createTemporary(int folderFd, std::string* name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *name = temporaryName();
        // O_EXCL also refuses to follow a link planted under the temporary's name.
        const int fd =
            ::openat(folderFd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

/// Opens a stored file for reading: the entry itself, or the file that a link in its place
/// leads to when that lies inside the folder.
Outcome openStoredFile(const std::string& path, FileDescriptor& fd)
{
    const SplitPath split = splitPath(path);
    // O_NONBLOCK: opening a FIFO that someone put here must not hang the host. O_NOFOLLOW: a
    // link is opened only once it is known where it leads.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    const FileDescriptor folder(openFolder(split.folder));
    fd.reset(folder.get() < 0 ? -1 : ::openat(folder.get(), split.name.c_str(), flags));
    int error = errno;
    struct stat status = {};
    if (fd.get() < 0 && error == ELOOP && statEntry(folder.get(), split.name, &status) &&
        S_ISLNK(status.st_mode)) {
        std::string reason;
        const std::optional<StoredEntry> target = linkTargetInside(split.folder, path, &reason);
        if (!target)
            return Outcome::refused(reason);
        fd.reset(::open((target->folder + '/' + target->name).c_str(), flags));
        error = errno;
    }
    if (fd.get() < 0)
        return fromErrno(error, "it cannot be opened");
    return {};
}

} // namespace

Outcome listFolder(const std::string& folder, std::vector<FolderEntry>& entries)
{
    const FolderStream dir(folder);
    if (!dir.get())
        return fromErrno(errno, "the folder cannot be listed");
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                return Outcome::failed("listing the folder stopped early: " + errorText(errno));
            return {};
        }
        if (isDotOrDotDot(entry->d_name))
            continue;
        entries.push_back({entry->d_name, entryIsFolder(dir.get(), entry)});
    }
}

Outcome writeTime(const std::string& path, std::uint64_t& ticks)
{
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0)
        return fromErrno(errno, "no write time");
    if (S_ISLNK(status.st_mode)) {
        // The time of a file outside the folder is none of the movie's business either.
        std::string reason;
        const std::optional<StoredEntry> target =
            linkTargetInside(splitPath(path).folder, path, &reason);
        if (!target)
            return Outcome::refused(reason);
        if (::stat((target->folder + '/' + target->name).c_str(), &status) != 0)
            return fromErrno(errno, "no write time of the file it leads to");
    }
    if (S_ISDIR(status.st_mode))
        return Outcome::refused("it is a folder");
    return ticksOf(status.st_mtim, ticks);
}

bool isFile(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

Outcome readFile(const std::string& path, std::int64_t maxBytes, std::string& bytes)
{
    FileDescriptor fd(-1);
    if (Outcome opened = openStoredFile(path, fd); !opened.done())
        return opened;
    struct stat status = {};
    if (::fstat(fd.get(), &status) != 0)
        return Outcome::failed("it cannot be examined: " + errorText(errno));
    if (!S_ISREG(status.st_mode))
        return Outcome::refused("it is not a regular file");
    const auto readSome = [&fd](char* into, std::size_t room, std::size_t& got, std::string& why) {
        for (;;) {
            const ssize_t count = ::read(fd.get(), into, room);
            if (count >= 0) {
                got = std::size_t(count);
                return true;
            }
            if (errno != EINTR) {
                why = errorText(errno);
                return false;
            }
        }
    };
    return readToEnd(std::int64_t(status.st_size), maxBytes, readSome, bytes);
}

Outcome replaceFile(const std::string& path, std::string_view bytes, KeepOld* keepOld)
{
    const SplitPath split = splitPath(path);
    StoredEntry entry{split.folder, split.name};
    FileDescriptor folder(openFolder(entry.folder));
    if (folder.get() < 0)
        return fromErrno(errno, "its folder cannot be opened");
    struct stat target = {};
    bool targetExists = statEntry(folder.get(), entry.name, &target);
    if (targetExists && S_ISLNK(target.st_mode)) {
        std::string reason;
        std::optional<StoredEntry> linked = linkTargetInside(entry.folder, path, &reason);
        if (!linked)
            return Outcome::refused(reason);
        // The link stays as the user made it; the file it leads to is replaced like any other,
        // atomically, in its own folder.
        entry = std::move(*linked);
        folder.reset(openFolder(entry.folder));
        if (folder.get() < 0)
            return Outcome::failed("the folder " + entry.folder +
                                       " it leads to cannot be opened: " + errorText(errno),
                                   causeOfSystemError(errno));
        targetExists = statEntry(folder.get(), entry.name, &target);
    }
    if (targetExists && S_ISDIR(target.st_mode))
        return Outcome::refused("a folder stands in its place", SaveCause::FolderMissing);
    // Checked on the mode bits, not with access(): the owner's write bit is the user's word
    // that the file stays as it is, even for a host that runs with the rights to override it.
    if (targetExists && S_ISREG(target.st_mode) && (target.st_mode & S_IWUSR) == 0)
        return readOnlyRefusal(target.st_mode);

    std::string temporary;
    FileDescriptor fd(createTemporary(folder.get(), &temporary));
    if (fd.get() < 0)
        return Outcome::failed("no temporary file in " + entry.folder + ": " + errorText(errno),
                               causeOfSystemError(errno));
    const auto fail = [&](const char* step) {
        const int error = errno;
        if (fd.get() >= 0)
            fd.close();
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return Outcome::failed(std::string(step) + " failed: " + errorText(error),
                               causeOfSystemError(error));
    };

    if (targetExists) {
        // The replacement keeps the old file's owner (when we may) and its permission bits; the
        // owner first, since a change of owner clears set-id bits. Set-id and sticky bits never
        // travel: text the movie wrote must not become a set-uid file. Keeping the owner is
        // best effort: only a privileged host may give a file away.
        struct stat fresh = {};
        if (::fstat(fd.get(), &fresh) == 0 &&
            (fresh.st_uid != target.st_uid || fresh.st_gid != target.st_gid)) {
            const int changed = ::fchown(fd.get(), target.st_uid, target.st_gid);
            static_cast<void>(changed);
        }
        if (::fchmod(fd.get(), target.st_mode & 0777) != 0)
            return fail("keeping the permissions");
    }
    if (!writeAll(fd.get(), bytes.data(), bytes.size()))
        return fail("writing");
    if (::fsync(fd.get()) != 0)
        return fail("flushing to disk");
    if (!fd.close())
        return fail("closing");
    const bool keeping = keepOld && targetExists && S_ISREG(target.st_mode);
    if (keeping)
        keepOld->keep(entry.folder + '/' + entry.name);
    // Relative to the folder's descriptor: the entry replaced is in the folder that was
    // examined, whatever happens to the path meanwhile. A rename replaces a link planted since
    // then; it never writes through one.
    if (::renameat(folder.get(), temporary.c_str(), folder.get(), entry.name.c_str()) != 0) {
        Outcome failed = fail("replacing");
        if (keeping)
            keepOld->discard();
        return failed;
    }
    return syncFolder(folder.get());
}

namespace {

Outcome deleteEntry(const std::string& path, KeepOld* keepOld, bool flush)
{
    const SplitPath split = splitPath(path);
    const FileDescriptor folder(openFolder(split.folder));
    struct stat status = {};
    if (folder.get() < 0 || !statEntry(folder.get(), split.name, &status))
        return fromErrno(errno, "it cannot be found");
    if (S_ISDIR(status.st_mode))
        return Outcome::refused("it is a folder");
    if (S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0)
        return readOnlyRefusal(status.st_mode);
    // What a link inside the folder leads to stays, but the player loses it from sight all the
    // same: it is kept as the deleted file's last version. A link leading out keeps nothing.
    std::string content;
    if (keepOld && S_ISREG(status.st_mode)) {
        content = path;
    } else if (keepOld && S_ISLNK(status.st_mode)) {
        std::string ignored;
        struct stat targetStatus = {};
        const std::optional<StoredEntry> target = linkTargetInside(split.folder, path, &ignored);
        if (target && ::stat((target->folder + '/' + target->name).c_str(), &targetStatus) == 0 &&
            S_ISREG(targetStatus.st_mode))
            content = target->folder + '/' + target->name;
    }
    if (!content.empty())
        keepOld->keep(content);
    // A link goes, never the file it leads to, wherever that is.
    if (::unlinkat(folder.get(), split.name.c_str(), 0) != 0) {
        const int error = errno;
        if (!content.empty())
            keepOld->discard();
        return Outcome::failed("it cannot be deleted: " + errorText(error),
                               causeOfSystemError(error));
    }
    return flush ? syncFolder(folder.get()) : Outcome{};
}

} // namespace

Outcome deleteFile(const std::string& path, KeepOld* keepOld)
{
    return deleteEntry(path, keepOld, true);
}

Outcome pruneFile(const std::string& path)
{
    return deleteEntry(path, nullptr, false);
}

Outcome entryStatus(const std::string& path, EntryStatus& status, bool followLinkInside)
{
    struct stat entry = {};
    if (::lstat(path.c_str(), &entry) != 0)
        return fromErrno(errno, "it cannot be found");
    if (S_ISLNK(entry.st_mode) && followLinkInside) {
        std::string reason;
        const std::optional<StoredEntry> target =
            linkTargetInside(splitPath(path).folder, path, &reason);
        if (!target)
            return Outcome::refused(reason);
        if (::stat((target->folder + '/' + target->name).c_str(), &entry) != 0)
            return fromErrno(errno, "the file it leads to cannot be examined");
    }
    status = {};
    if (S_ISREG(entry.st_mode))
        status.type = EntryStatus::Type::File;
    else if (S_ISDIR(entry.st_mode))
        status.type = EntryStatus::Type::Folder;
    else if (S_ISLNK(entry.st_mode))
        status.type = EntryStatus::Type::Link;
    status.size = std::int64_t(entry.st_size);
    // A time that cannot be counted from 1601 is left at 0, unknown; the entry is still what it is.
    static_cast<void>(ticksOf(entry.st_mtim, status.writeTicks));
    return {};
}

Outcome makeFolder(const std::string& path)
{
    // 0777 under the user's umask, as the data folder's files are made under it.
    if (::mkdir(path.c_str(), 0777) == 0)
        return {};
    if (errno != EEXIST)
        return fromErrno(errno, "it cannot be made");
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0)
        return fromErrno(errno, "it cannot be examined");
    if (S_ISLNK(status.st_mode))
        return Outcome::refused("it is a link, which is not followed");
    if (!S_ISDIR(status.st_mode))
        return Outcome::refused("a file stands in its place");
    return {};
}

namespace {

/// Copies the content, permission bits (never set-id or sticky) and write time of the regular
/// file at from to a fresh temporary in to's folder, flushes it and gives it the name to, which
/// must not exist.
Outcome copyAs(const std::string& from, const std::string& to)
{
    const FileDescriptor source(
        ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (source.get() < 0)
        return fromErrno(errno, "it cannot be opened");
    struct stat status = {};
    if (::fstat(source.get(), &status) != 0)
        return Outcome::failed("it cannot be examined: " + errorText(errno));
    if (!S_ISREG(status.st_mode))
        return Outcome::refused("it is not a regular file");

    const SplitPath split = splitPath(to);
    const FileDescriptor folder(openFolder(split.folder));
    if (folder.get() < 0)
        return fromErrno(errno, "its folder cannot be opened");
    std::string temporary;
    FileDescriptor fd(createTemporary(folder.get(), &temporary));
    if (fd.get() < 0)
        return Outcome::failed("no temporary file in " + split.folder + ": " + errorText(errno),
                               causeOfSystemError(errno));
    const auto fail = [&](const std::string& step, int error) {
        if (fd.get() >= 0)
            fd.close();
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return Outcome::failed(step + " failed: " + errorText(error), causeOfSystemError(error));
    };
    std::string buffer(std::size_t{1} << 16, '\0');
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail("reading", errno);
        if (got == 0)
            break;
        if (!writeAll(fd.get(), buffer.data(), std::size_t(got)))
            return fail("writing", errno);
    }
    const std::array<decltype(status.st_mtim), 2> times = {status.st_atim, status.st_mtim};
    if (::fchmod(fd.get(), status.st_mode & 0777) != 0)
        return fail("keeping the permissions", errno);
    if (::futimens(fd.get(), times.data()) != 0)
        return fail("keeping the write time", errno);
    if (::fsync(fd.get()) != 0)
        return fail("flushing to disk", errno);
    if (!fd.close())
        return fail("closing", errno);
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder.get(), temporary.c_str(), folder.get(), split.name.c_str(),
                    RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return fail("naming the copy", errno);
#endif
    // A file system that cannot refuse to replace in the rename itself: only one host writes
    // the history, so a look first is enough there.
    struct stat existing = {};
    if (statEntry(folder.get(), split.name, &existing))
        return fail("naming the copy", EEXIST);
    if (::renameat(folder.get(), temporary.c_str(), folder.get(), split.name.c_str()) != 0)
        return fail("naming the copy", errno);
    return {};
}

} // namespace

Outcome addName(const std::string& from, const std::string& to)
{
    struct stat status = {};
    if (::lstat(from.c_str(), &status) != 0)
        return fromErrno(errno, "it cannot be found");
    if (!S_ISREG(status.st_mode))
        return Outcome::refused("it is not a regular file");
    // A link would share the bits with the kept version; a copy leaves them behind.
    if ((status.st_mode & 07000) != 0) {
        Outcome copied = copyAs(from, to);
        if (copied.done())
            copied.reason = "copied, to leave its set-id or sticky bits behind";
        return copied;
    }
    // Without AT_SYMLINK_FOLLOW: a link planted at from since the look above is linked as
    // itself, which no reader of the history follows.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0)
        return {};
    const int error = errno;
    if (error == EEXIST)
        return Outcome::refused("the name is taken");
    if (error == ENOENT || error == ENOTDIR)
        return fromErrno(error, "it cannot be linked");
    return copyInsteadOfLink(errorText(error), [&] { return copyAs(from, to); });
}

SaveCause causeOfSystemError(long code)
{
    switch (code) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return SaveCause::DiskFull;
    case EROFS:
        return SaveCause::ReadOnly;
    case EACCES:
    case EPERM:
        return SaveCause::NoPermission;
    case EIO:
    case ENXIO:
    case ENODEV:
#ifdef EREMOTEIO
    case EREMOTEIO:
#endif
        return SaveCause::DeviceError;
    case ENOENT:
    case ENOTDIR:
    case ESTALE:
        return SaveCause::FolderMissing;
    default:
        return SaveCause::Other;
    }
}

std::string volumeOf(const std::string& path)
{
    // A folder that is gone is told by the nearest folder above it that is still there.
    std::string existing = path;
    RealPath resolved(::realpath(existing.c_str(), nullptr));
    while (!resolved) {
        const std::size_t separator = existing.rfind('/');
        if (separator == std::string::npos || existing == "/")
            return {};
        existing = separator == 0 ? "/" : existing.substr(0, separator);
        resolved.reset(::realpath(existing.c_str(), nullptr));
    }
    std::string folder = resolved.get();
    struct stat status = {};
    if (::stat(folder.c_str(), &status) != 0)
        return {};
    // Up the folders while the parent lies on the same device: the last one is the mount point.
    while (folder != "/") {
        const std::size_t separator = folder.rfind('/');
        const std::string parent = separator == 0 ? "/" : folder.substr(0, separator);
        struct stat above = {};
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != status.st_dev)
            break;
        folder = parent;
    }
    return folder;
}

std::uint64_t currentProcessId()
{
    return std::uint64_t(::getpid());
}

bool processRuns(std::uint64_t processId)
{
    if (processId == 0 || processId > std::uint64_t(std::numeric_limits<pid_t>::max()))
        return false;
    // EPERM: it runs, as another user.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

} // namespace FileSystem
