#include "storage/file_handler.h"

#include "storage/file_history.h"
#include "storage/file_system.h"
#include "storage/log.h"
#include "storage/stored_text.h"

#include <QFile>
#include <optional>
#include <string>
#include <string_view>

// The policy of the storage (names, patterns, letter case, text, what is logged) is here; the
// file operations themselves are FileSystem's, one implementation per platform.

namespace FileHandler {

namespace {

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

/// A path or name as FileSystem takes it: the file-name encoding's bytes (UTF-8 on Windows).
std::string native(const QString& path)
{
#ifdef Q_OS_WIN
    const QByteArray bytes = path.toUtf8();
#else
    const QByteArray bytes = QFile::encodeName(path);
#endif
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QString fromNative(const std::string& name)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
#else
    return QFile::decodeName(QByteArray::fromRawData(name.data(), qsizetype(name.size())));
#endif
}

QString reasonOf(const FileSystem::Outcome& outcome)
{
    return QString::fromUtf8(outcome.reason.data(), qsizetype(outcome.reason.size()));
}

static_assert(FileHistory::Limits{}.versionBytes == MaxDocumentBytes,
              "a kept version is a document the storage wrote, never larger");

/// A done outcome may carry a note, a failed one its reason.
void logNote(const QString& path, const FileSystem::Outcome& outcome)
{
    if (!outcome.reason.empty())
        qCWarning(lcStorage).nospace() << path << ": " << qUtf8Printable(reasonOf(outcome));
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
        return of(fromNative(std::string(bytes, length)));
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

/// Whether a name read from the folder leads back to the same entry once it is text. A name
/// that is not valid in the file-name encoding (a Latin-1 name from an old archive, say) does
/// not: as text it would name another file, so saving under it would make a second profile.
bool namesTheSameFile(const QString& name, const std::string& nativeName)
{
    if (native(name) == nativeName)
        return true;
    qCWarning(lcStorage) << "passing over" << name
                         << "in the data folder: its name is not valid in the file-name encoding";
    return false;
}

} // namespace

std::string NativePath(const QString& path)
{
    return native(path);
}

QString FromNativePath(const std::string& path)
{
    return fromNative(path);
}

int RemoveStaleTemporaries(const QString& folder)
{
    std::vector<std::string> problems;
    const std::vector<std::string> removed =
        FileSystem::removeStaleTemporaries(native(folder), problems);
    for (const std::string& path : removed)
        qCInfo(lcStorage) << "removed" << fromNative(path) << "left behind by an interrupted save";
    for (const std::string& problem : problems)
        qCWarning(lcStorage).nospace() << "cannot remove a leftover: " << fromNative(problem);
    return int(removed.size());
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

QStringList GetFileList(const QString& pattern)
{
    const SplitPath split = splitPath(pattern);
    const bool everything = matchesEverything(split.name);
    CaseKey patternKey;
    const std::u32string patternCapitals(patternKey.of(split.name));

    QStringList names{QString()};
    std::vector<FileSystem::FolderEntry> entries;
    const FileSystem::Outcome listed = FileSystem::listFolder(native(split.folder), entries);
    // A data folder not made yet simply holds nothing; anything else is worth a warning. What
    // was read before a failure is listed still.
    if (listed.kind == FileSystem::Outcome::Kind::Missing)
        qCDebug(lcStorage) << "nothing to list:" << split.folder << "does not exist";
    else if (!listed.done())
        qCWarning(lcStorage).nospace()
            << "listing " << split.folder << ": " << qUtf8Printable(reasonOf(listed));
    CaseKey nameKey;
    for (const FileSystem::FolderEntry& entry : entries) {
        if (entry.folder)
            continue;
        if (!everything &&
            !globMatch(patternCapitals, nameKey.of(entry.name.data(), entry.name.size())))
            continue;
        QString name = fromNative(entry.name);
        if (!namesTheSameFile(name, entry.name))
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
    std::uint64_t ticks = 0;
    const FileSystem::Outcome outcome = FileSystem::writeTime(native(path), ticks);
    if (!outcome.done()) {
        qCDebug(lcStorage).nospace()
            << "no write time for " << path << ": " << qUtf8Printable(reasonOf(outcome));
        return 0;
    }
    return ticks;
}

QString ReadWholeFile(const QString& path)
{
    if (splitPath(path).name.startsWith(u'.')) {
        qCDebug(lcStorage) << "not reading" << path << ": a hidden file counts as absent";
        return {};
    }
    std::string bytes;
    const FileSystem::Outcome outcome = FileSystem::readFile(native(path), MaxDocumentBytes, bytes);
    if (outcome.kind == FileSystem::Outcome::Kind::Missing) {
        qCDebug(lcStorage).nospace()
            << "nothing to read: " << path << ": " << qUtf8Printable(reasonOf(outcome));
        return {};
    }
    if (!outcome.done()) {
        qCWarning(lcStorage).nospace()
            << "not reading " << path << ": " << qUtf8Printable(reasonOf(outcome));
        return {};
    }
    return StoredText::decode(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
}

namespace {

/// The history's keeper for a change of the stored file at path, when it is to keep one.
std::optional<FileHistory::Keeper> keeperFor(const QString& path, History history, bool deleting)
{
    if (history == History::Off)
        return std::nullopt;
    const SplitPath split = splitPath(path);
    return FileHistory::Keeper(native(split.folder), native(split.name), deleting);
}

/// What became of the history during a change: a version not kept is worth a warning, the
/// entries passed over (met again on every save) only a note.
void logHistory(const QString& path, const std::optional<FileHistory::Keeper>& keeper,
                const FileSystem::Outcome& change)
{
    if (!keeper)
        return;
    for (const std::string& problem : keeper->problems())
        qCWarning(lcStorage).nospace()
            << "history of " << path << ": " << qUtf8Printable(fromNative(problem))
            << (change.done() ? "; the change itself went ahead" : "");
    for (const std::string& note : keeper->notes())
        qCDebug(lcStorage).nospace()
            << "history of " << path << ": " << qUtf8Printable(fromNative(note));
}

/// What a change that was not done tells its caller. A request that was itself refused (a link
/// leading out, a name the platform would misread) is no fault of the disk; anything else is a
/// failure, with the folder and the volume that would not take it.
SaveOutcome notDone(const QString& path, const FileSystem::Outcome& outcome)
{
    if (outcome.kind == FileSystem::Outcome::Kind::Refused && outcome.cause == SaveCause::None)
        return SaveOutcome::refused();
    const std::string folder = native(splitPath(path).folder);
    return SaveOutcome::failedBy(outcome.cause, FromNativePath(folder).toStdString(),
                                 FromNativePath(FileSystem::volumeOf(folder)).toStdString());
}

SaveOutcome writeBytes(const QString& path, const QByteArray& bytes, History history)
{
    // A document that could not be read back is not stored: the save it would replace stays
    // loadable.
    if (bytes.size() > MaxDocumentBytes) {
        qCWarning(lcStorage) << "not writing" << path << ": its" << bytes.size()
                             << "bytes exceed the limit of" << MaxDocumentBytes
                             << "that can be read back; the old content is kept";
        return SaveOutcome::refused();
    }
    std::optional<FileHistory::Keeper> keeper = keeperFor(path, history, false);
    const FileSystem::Outcome outcome = FileSystem::replaceFile(
        native(path), std::string_view(bytes.constData(), std::size_t(bytes.size())),
        keeper ? &*keeper : nullptr);
    logHistory(path, keeper, outcome);
    if (!outcome.done()) {
        qCWarning(lcStorage).nospace()
            << "not writing " << path << ": " << qUtf8Printable(reasonOf(outcome))
            << "; its old content is untouched";
        return notDone(path, outcome);
    }
    logNote(path, outcome);
    return SaveOutcome::wrote();
}

} // namespace

SaveOutcome WriteWholeFile(const QString& path, QStringView text, LineEnd lineEnd, History history)
{
    QByteArray bytes = StoredText::encode(text);
    if (lineEnd == LineEnd::CrLf)
        bytes.append("\r\n", 2);
    return writeBytes(path, bytes, history);
}

SaveOutcome WriteWholeBytes(const QString& path, QByteArrayView bytes, History history)
{
    return writeBytes(path, bytes.toByteArray(), history);
}

SaveOutcome DeleteFile(const QString& path, History history)
{
    std::optional<FileHistory::Keeper> keeper = keeperFor(path, history, true);
    const FileSystem::Outcome outcome =
        FileSystem::deleteFile(native(path), keeper ? &*keeper : nullptr);
    logHistory(path, keeper, outcome);
    if (outcome.kind == FileSystem::Outcome::Kind::Missing) {
        qCInfo(lcStorage) << "nothing to delete:" << path << "does not exist";
        return SaveOutcome::refused();
    }
    if (!outcome.done()) {
        qCWarning(lcStorage).nospace()
            << "not deleting " << path << ": " << qUtf8Printable(reasonOf(outcome));
        return notDone(path, outcome);
    }
    logNote(path, outcome);
    return SaveOutcome::wrote();
}

QString FindFileIgnoringCase(const QString& folder, const QString& fileName)
{
    const std::string nativeFolder = native(folder);
    const std::string nativeName = native(fileName);
    if (FileSystem::NamesIgnoreCase) {
        // The system matches the name itself; the spelling on disk is the one to report.
        if (!FileSystem::isFile(nativeFolder + '/' + nativeName))
            return {};
    } else if (FileSystem::isFile(nativeFolder + '/' + nativeName)) {
        return fileName;
    }

    std::vector<FileSystem::FolderEntry> entries;
    if (!FileSystem::listFolder(nativeFolder, entries).done() && entries.empty())
        return {};
    CaseKey wantedKey;
    const std::u32string wanted(wantedKey.of(nativeName.data(), nativeName.size()));
    CaseKey nameKey;
    const std::string* best = nullptr;
    for (const FileSystem::FolderEntry& entry : entries) {
        // Byte order among several spellings keeps the choice the same from run to run.
        if (best && entry.name >= *best)
            continue;
        if (entry.folder || nameKey.of(entry.name.data(), entry.name.size()) != wanted)
            continue;
        if (!namesTheSameFile(fromNative(entry.name), entry.name))
            continue;
        best = &entry.name;
    }
    return best ? fromNative(*best) : QString();
}

} // namespace FileHandler
