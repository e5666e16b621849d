#include "storage/file_handler.h"

#include "log.h"
#include "storage/stored_text.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace FileHandler {

namespace {

constexpr qint64 kMaxReadBytes = FileHandler::MaxDocumentBytes;
// Seconds from the 1601 epoch of Windows file times to the Unix epoch.
constexpr qint64 kSecondsFrom1601To1970 = 11644473600;
constexpr quint64 kTicksPerSecond = 10'000'000;

const char* errorText(int error)
{
    return std::strerror(error);
}

/// The folder part of a path ("." when there is none) and the bare name after it.
struct SplitPath
{
    QString folder;
    QString name;
};

SplitPath splitPath(const QString& path)
{
    const qsizetype separator = path.lastIndexOf(u'/');
    if (separator < 0)
        return {QStringLiteral("."), path};
    return {separator == 0 ? QStringLiteral("/") : path.left(separator), path.mid(separator + 1)};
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
    explicit FolderStream(const QByteArray& nativeFolder)
        : m_dir(::opendir(nativeFolder.constData()))
    {}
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
/// to. Names stay native bytes so that no round trip through text can change them.
struct StoredEntry
{
    QByteArray folder; // the folder holding the content
    QByteArray name;   // the content's entry in that folder
};

/// For a stored file that is a link: the file it finally leads to, when that lies inside the
/// folder the link is stored in. A link leading out, one that leads nowhere, or a folder that
/// cannot be resolved gives nothing, with the reason in *reason.
std::optional<StoredEntry> linkTargetInside(const QByteArray& nativeFolder,
                                            const QByteArray& nativePath, QString* reason)
{
    const RealPath folder(::realpath(nativeFolder.constData(), nullptr));
    if (!folder) {
        *reason = QStringLiteral("its folder cannot be resolved: %1").arg(errorText(errno));
        return std::nullopt;
    }
    const RealPath target(::realpath(nativePath.constData(), nullptr));
    if (!target) {
        *reason = QStringLiteral("it is a link that leads nowhere: %1").arg(errorText(errno));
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
        *reason = QStringLiteral("it is a link to %1, outside the data folder")
                      .arg(QFile::decodeName(target.get()));
        return std::nullopt;
    }
    const std::size_t separator = targetView.rfind('/');
    return StoredEntry{QByteArray(target.get(), qsizetype(separator == 0 ? 1 : separator)),
                       QByteArray(target.get() + separator + 1)};
}

/// The entry at folder/name as it stands in the folder, without following a link.
bool statEntry(int folderFd, const QByteArray& name, struct stat* status)
{
    return ::fstatat(folderFd, name.constData(), status, AT_SYMLINK_NOFOLLOW) == 0;
}

/// Opens a folder to work relative to it, so that the entries looked at and the entries
/// changed are in the same folder.
int openFolder(const QByteArray& nativeFolder)
{
    return ::open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

/// The simple, one-to-one capital of a character; the character itself when its capital would
/// take another number of UTF-16 units, so that capitals never change a name's length.
char32_t capitalOf(char32_t c)
{
    const char32_t capital = QChar::toUpper(c);
    return QChar::requiresSurrogates(capital) == QChar::requiresSurrogates(c) ? capital : c;
}

/// Calls visit with each character of text: a surrogate pair as one, a lone surrogate as
/// itself (never as a replacement character, which would make two different names equal).
template <class Visit> void forEachCharacter(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else {
            visit(char32_t(unit));
        }
    }
}

/// Names compared without regard to letter case, as Windows compares file names: character by
/// character through their simple capitals. No letter becomes two ("ß" is not "SS") and none
/// is folded into a look-alike ("k" is not the Kelvin sign), and the capitals that
/// GetPlayerList reports for a name compare equal to it. ASCII names, the common case, skip
/// QString entirely.
class CaseKey
{
public:
    std::u32string_view of(const char* bytes, std::size_t length)
    {
        m_buffer.clear();
        bool ascii = true;
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x80) {
                ascii = false;
                break;
            }
            m_buffer.push_back((c >= 'a' && c <= 'z') ? char32_t(c - 'a' + 'A') : char32_t(c));
        }
        if (ascii)
            return m_buffer;
        return of(QFile::decodeName(QByteArray::fromRawData(bytes, qsizetype(length))));
    }

    std::u32string_view of(QStringView name)
    {
        m_buffer.clear();
        forEachCharacter(name, [this](char32_t c) { m_buffer.push_back(capitalOf(c)); });
        return m_buffer;
    }

private:
    std::u32string m_buffer;
};

bool globMatch(std::u32string_view pattern, std::u32string_view name)
{
    // Backtracks only to the last "*": linear for the patterns the host uses.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::u32string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = n;
        } else if (star != std::u32string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

bool matchesEverything(const QString& filePattern)
{
    // "*.*" took every entry on Windows, names without a dot included.
    return filePattern.isEmpty() || filePattern == u"*" || filePattern == u"*.*";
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
/// has nothing to flush.
bool syncFolder(int folderFd, const QString& folder)
{
    if (::fsync(folderFd) != 0 && errno != EINVAL) {
        const int error = errno;
        qCWarning(lcStorage).nospace()
            << "cannot flush the folder " << folder << " to disk: " << errorText(error);
        return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

/// Whether a name read from the folder leads back to the same entry once it is text. A name
/// that is not valid in the file-name encoding (a Latin-1 name from an old archive, say) does
/// not: as text it would name another file, so saving under it would make a second profile.
bool namesTheSameFile(const QString& name, const char* nativeName)
{
    if (QFile::encodeName(name) == nativeName)
        return true;
    qCWarning(lcStorage) << "passing over" << name
                         << "in the data folder: its name is not valid in the file-name encoding";
    return false;
}

constexpr QLatin1StringView kTemporaryPrefix(".qlmr-save-");
constexpr QLatin1StringView kTemporarySuffix(".tmp");

/// Creates a fresh temporary file in the folder of the target. Its name is hidden and ends in
/// ".tmp", so that no listing of profiles or documents ever takes it for one of them.
int createTemporary(int folderFd, QByteArray* temporaryName)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *temporaryName =
            QFile::encodeName(kTemporaryPrefix + QString::number(::getpid()) + u'-' +
                              QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16,
                                                       16, QChar(u'0')) +
                              kTemporarySuffix);
        // O_EXCL also refuses to follow a link planted under the temporary's name.
        const int fd = ::openat(folderFd, temporaryName->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

/// Opens a stored file for reading: the entry itself, or the file that a link in its place
/// leads to when that lies inside the folder. -1 (logged) otherwise.
int openStoredFile(const QString& path)
{
    const SplitPath split = splitPath(path);
    const QByteArray nativeFolder = QFile::encodeName(split.folder);
    const QByteArray nativeName = QFile::encodeName(split.name);
    // O_NONBLOCK: opening a FIFO that someone put here must not hang the host. O_NOFOLLOW: a
    // link is opened only once it is known where it leads.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    const FileDescriptor folder(openFolder(nativeFolder));
    int fd = folder.get() < 0 ? -1 : ::openat(folder.get(), nativeName.constData(), flags);
    int error = errno;
    struct stat status = {};
    if (fd < 0 && error == ELOOP && statEntry(folder.get(), nativeName, &status) &&
        S_ISLNK(status.st_mode)) {
        QString reason;
        const std::optional<StoredEntry> target =
            linkTargetInside(nativeFolder, QFile::encodeName(path), &reason);
        if (!target) {
            qCWarning(lcStorage).nospace()
                << "not reading " << path << ": " << qUtf8Printable(reason);
            return -1;
        }
        fd = ::open(QByteArray(target->folder + '/' + target->name).constData(), flags);
        error = errno;
    }
    if (fd < 0) {
        if (error == ENOENT)
            qCDebug(lcStorage) << "nothing to read:" << path << "does not exist";
        else
            qCWarning(lcStorage).nospace() << "cannot open " << path << ": " << errorText(error);
    }
    return fd;
}

} // namespace

int RemoveStaleTemporaries(const QString& folder)
{
    const FolderStream dir(QFile::encodeName(folder));
    if (!dir.get())
        return 0;
    QStringList stale;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.startsWith(kTemporaryPrefix) || !name.endsWith(kTemporarySuffix))
            continue;
        // ".qlmr-save-<pid>-<random>.tmp": one of a process that still runs is its save in
        // progress.
        const QStringView middle = QStringView(name).sliced(kTemporaryPrefix.size(),
                                                            name.size() - kTemporaryPrefix.size() -
                                                                kTemporarySuffix.size());
        bool isNumber = false;
        const qint64 pid = middle.left(middle.indexOf(u'-')).toLongLong(&isNumber);
        if (isNumber && pid > 0 && pid <= std::numeric_limits<pid_t>::max() &&
            (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
            continue;
        stale.append(folder + u'/' + name);
    }
    int removed = 0;
    for (const QString& path : std::as_const(stale)) {
        if (::unlink(QFile::encodeName(path).constData()) == 0) {
            ++removed;
            qCInfo(lcStorage) << "removed" << path << "left behind by an interrupted save";
        } else {
            qCWarning(lcStorage).nospace()
                << "cannot remove the leftover " << path << ": " << errorText(errno);
        }
    }
    return removed;
}

QString CapitalsOf(QStringView name)
{
    QString capitals;
    capitals.reserve(name.size());
    forEachCharacter(name, [&capitals](char32_t c) {
        const char32_t capital = capitalOf(c);
        if (QChar::requiresSurrogates(capital)) {
            capitals.append(QChar(QChar::highSurrogate(capital)));
            capitals.append(QChar(QChar::lowSurrogate(capital)));
        } else {
            capitals.append(QChar(char16_t(capital)));
        }
    });
    return capitals;
}

bool MatchesFilePattern(const QString& filePattern, const QString& name)
{
    if (matchesEverything(filePattern))
        return true;
    CaseKey patternKey;
    CaseKey nameKey;
    return globMatch(patternKey.of(filePattern), nameKey.of(name));
}

QStringList GetFileList(const QString& pattern)
{
    const SplitPath split = splitPath(pattern);
    const bool everything = matchesEverything(split.name);
    CaseKey patternKey;
    const std::u32string patternCapitals(patternKey.of(split.name));

    QStringList names{QString()};
    const FolderStream dir(QFile::encodeName(split.folder));
    if (!dir.get()) {
        // A data folder not made yet simply holds nothing; anything else is worth a warning.
        const int error = errno;
        if (error == ENOENT)
            qCDebug(lcStorage) << "nothing to list:" << split.folder << "does not exist";
        else
            qCWarning(lcStorage).nospace()
                << "cannot list the folder " << split.folder << ": " << errorText(error);
        return names;
    }
    CaseKey nameKey;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) {
                const int error = errno;
                qCWarning(lcStorage).nospace() << "listing the folder " << split.folder
                                               << " stopped early: " << errorText(error);
            }
            break;
        }
        if (isDotOrDotDot(entry->d_name))
            continue;
        if (!everything &&
            !globMatch(patternCapitals, nameKey.of(entry->d_name, std::strlen(entry->d_name))))
            continue;
        if (entryIsFolder(dir.get(), entry))
            continue;
        QString name = QFile::decodeName(entry->d_name);
        if (!namesTheSameFile(name, entry->d_name))
            continue;
        if (names.front().isEmpty())
            names.front() = std::move(name);
        else
            names.append(std::move(name));
    }
    return names;
}

quint64 GetFileWriteTime(const QString& path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat status = {};
    if (::lstat(nativePath.constData(), &status) != 0) {
        const int error = errno;
        qCDebug(lcStorage).nospace() << "no write time for " << path << ": " << errorText(error);
        return 0;
    }
    if (S_ISLNK(status.st_mode)) {
        // The time of a file outside the folder is none of the movie's business either.
        QString reason;
        const std::optional<StoredEntry> target =
            linkTargetInside(QFile::encodeName(splitPath(path).folder), nativePath, &reason);
        if (!target) {
            qCDebug(lcStorage).nospace()
                << "no write time for " << path << ": " << qUtf8Printable(reason);
            return 0;
        }
        if (::stat(QByteArray(target->folder + '/' + target->name).constData(), &status) != 0)
            return 0;
    }
    if (S_ISDIR(status.st_mode))
        return 0;
    const qint64 seconds = status.st_mtim.tv_sec;
    if (seconds < -kSecondsFrom1601To1970)
        return 0;
    const auto sinceEpoch = quint64(seconds + kSecondsFrom1601To1970);
    const auto ticks = quint64(status.st_mtim.tv_nsec) / 100;
    if (sinceEpoch > (std::numeric_limits<quint64>::max() - ticks) / kTicksPerSecond)
        return 0;
    return sinceEpoch * kTicksPerSecond + ticks;
}

QString ReadWholeFile(const QString& path)
{
    if (splitPath(path).name.startsWith(u'.')) {
        qCDebug(lcStorage) << "not reading" << path << ": a hidden file counts as absent";
        return {};
    }
    const FileDescriptor fd(openStoredFile(path));
    if (fd.get() < 0)
        return {};
    struct stat status = {};
    if (::fstat(fd.get(), &status) != 0) {
        const int error = errno;
        qCWarning(lcStorage).nospace() << "cannot examine " << path << ": " << errorText(error);
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        qCWarning(lcStorage) << "not reading" << path << ": it is not a regular file";
        return {};
    }
    if (status.st_size > kMaxReadBytes) {
        qCWarning(lcStorage) << "not reading" << path << ": its" << qint64(status.st_size)
                             << "bytes exceed the limit of" << kMaxReadBytes;
        return {};
    }

    // The size is a hint; the file is read to its end, however long it turns out to be.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > kMaxReadBytes) {
                qCWarning(lcStorage) << "stopped reading" << path << ": it grew beyond the limit of"
                                     << kMaxReadBytes << "bytes";
                return {};
            }
            bytes.resize(qMin(filled * 2, kMaxReadBytes + 1));
        }
        const ssize_t got =
            ::read(fd.get(), bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            qCWarning(lcStorage).nospace() << "cannot read " << path << ": " << errorText(error);
            return {};
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return StoredText::decode(bytes);
}

bool WriteWholeFile(const QString& path, QStringView text, LineEnd lineEnd)
{
    const SplitPath split = splitPath(path);
    StoredEntry entry{QFile::encodeName(split.folder), QFile::encodeName(split.name)};
    FileDescriptor folder(openFolder(entry.folder));
    if (folder.get() < 0) {
        const int error = errno;
        qCWarning(lcStorage).nospace()
            << "cannot write " << path << ": cannot open its folder: " << errorText(error);
        return false;
    }
    struct stat target = {};
    bool targetExists = statEntry(folder.get(), entry.name, &target);
    if (targetExists && S_ISLNK(target.st_mode)) {
        QString reason;
        std::optional<StoredEntry> linked =
            linkTargetInside(entry.folder, QFile::encodeName(path), &reason);
        if (!linked) {
            qCWarning(lcStorage).nospace() << "not writing " << path << ": "
                                           << qUtf8Printable(reason) << "; nothing was changed";
            return false;
        }
        // The link stays as the user made it; the file it leads to is replaced like any other,
        // atomically, in its own folder.
        entry = std::move(*linked);
        folder.reset(openFolder(entry.folder));
        if (folder.get() < 0) {
            const int error = errno;
            qCWarning(lcStorage).nospace()
                << "cannot write " << path << ": cannot open the folder "
                << QFile::decodeName(entry.folder) << " it leads to: " << errorText(error);
            return false;
        }
        targetExists = statEntry(folder.get(), entry.name, &target);
    }
    if (targetExists && S_ISDIR(target.st_mode)) {
        qCWarning(lcStorage) << "cannot write" << path << ": a folder stands in its place";
        return false;
    }
    // Checked on the mode bits, not with access(): the owner's write bit is the user's word
    // that the file stays as it is, even for a host that runs with the rights to override it.
    if (targetExists && S_ISREG(target.st_mode) && (target.st_mode & S_IWUSR) == 0) {
        qCWarning(lcStorage).nospace() << "not replacing " << path << ": it is read-only (mode "
                                       << qUtf8Printable(QString::number(target.st_mode & 07777, 8))
                                       << "); its content is left as it was";
        return false;
    }

    // A document that could not be read back is not stored: the save it would replace stays
    // loadable.
    QByteArray bytes = StoredText::encode(text);
    if (lineEnd == LineEnd::CrLf)
        bytes.append("\r\n", 2);
    if (bytes.size() > kMaxReadBytes) {
        qCWarning(lcStorage) << "not writing" << path << ": its" << bytes.size()
                             << "bytes exceed the limit of" << kMaxReadBytes
                             << "that can be read back; the old content is kept";
        return false;
    }

    QByteArray temporaryName;
    FileDescriptor fd(createTemporary(folder.get(), &temporaryName));
    if (fd.get() < 0) {
        const int error = errno;
        qCWarning(lcStorage).nospace()
            << "cannot write " << path << ": no temporary file in "
            << QFile::decodeName(entry.folder) << ": " << errorText(error);
        return false;
    }
    const auto fail = [&](const char* step) {
        const int error = errno;
        if (fd.get() >= 0)
            fd.close();
        ::unlinkat(folder.get(), temporaryName.constData(), 0);
        qCWarning(lcStorage).nospace() << "cannot write " << path << " (" << step
                                       << "); the old content is untouched: " << errorText(error);
        return false;
    };

    if (targetExists) {
        // The replacement keeps the old file's owner (when we may) and its permission bits; the
        // owner first, since a change of owner clears set-id bits. Set-id and sticky bits never
        // travel: text the movie wrote must not become a set-uid file.
        struct stat fresh = {};
        if (::fstat(fd.get(), &fresh) == 0 &&
            (fresh.st_uid != target.st_uid || fresh.st_gid != target.st_gid) &&
            ::fchown(fd.get(), target.st_uid, target.st_gid) != 0) {
            qCDebug(lcStorage) << "the new" << path
                               << "keeps the writer's owner:" << errorText(errno);
        }
        if (::fchmod(fd.get(), target.st_mode & 0777) != 0)
            return fail("keeping the permissions");
    }
    if (!writeAll(fd.get(), bytes.constData(), bytes.size()))
        return fail("writing");
    if (::fsync(fd.get()) != 0)
        return fail("flushing to disk");
    if (!fd.close())
        return fail("closing");
    // Relative to the folder's descriptor: the entry replaced is in the folder that was
    // examined, whatever happens to the path meanwhile. A rename replaces a link planted since
    // then; it never writes through one.
    if (::renameat(folder.get(), temporaryName.constData(), folder.get(), entry.name.constData()) !=
        0)
        return fail("replacing");
    // The new content is in place from here on; a failed folder flush only leaves its
    // durability in doubt, which is logged.
    syncFolder(folder.get(), QFile::decodeName(entry.folder));
    return true;
}

bool DeleteFile(const QString& path)
{
    const SplitPath split = splitPath(path);
    const QByteArray nativeName = QFile::encodeName(split.name);
    const FileDescriptor folder(openFolder(QFile::encodeName(split.folder)));
    struct stat status = {};
    if (folder.get() < 0 || !statEntry(folder.get(), nativeName, &status)) {
        const int error = errno;
        if (error == ENOENT)
            qCInfo(lcStorage) << "nothing to delete:" << path << "does not exist";
        else
            qCWarning(lcStorage).nospace() << "cannot delete " << path << ": " << errorText(error);
        return false;
    }
    if (S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0) {
        qCWarning(lcStorage).nospace()
            << "not deleting " << path << ": it is read-only (mode "
            << qUtf8Printable(QString::number(status.st_mode & 07777, 8)) << ")";
        return false;
    }
    // A link goes, never the file it leads to, wherever that is.
    if (S_ISLNK(status.st_mode))
        qCInfo(lcStorage) << "removing the link" << path << "; the file it leads to is left alone";
    if (::unlinkat(folder.get(), nativeName.constData(), 0) != 0) {
        const int error = errno;
        qCWarning(lcStorage).nospace() << "cannot delete " << path << ": " << errorText(error);
        return false;
    }
    syncFolder(folder.get(), split.folder);
    return true;
}

QString FindFileIgnoringCase(const QString& folder, const QString& fileName)
{
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const QByteArray nativeName = QFile::encodeName(fileName);
    struct stat status = {};
    if (::stat(QByteArray(nativeFolder + '/' + nativeName).constData(), &status) == 0 &&
        !S_ISDIR(status.st_mode))
        return fileName;

    const FolderStream dir(nativeFolder);
    if (!dir.get())
        return {};
    CaseKey wantedKey;
    const std::u32string wanted(
        wantedKey.of(nativeName.constData(), std::size_t(nativeName.size())));
    CaseKey nameKey;
    std::string best;
    bool found = false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        // Byte order among several spellings keeps the choice the same from run to run.
        if (found && name >= best)
            continue;
        if (isDotOrDotDot(entry->d_name) || nameKey.of(name.data(), name.size()) != wanted ||
            entryIsFolder(dir.get(), entry))
            continue;
        if (!namesTheSameFile(QFile::decodeName(entry->d_name), entry->d_name))
            continue;
        best.assign(name);
        found = true;
    }
    return found ? QFile::decodeName(best.c_str()) : QString();
}

} // namespace FileHandler
