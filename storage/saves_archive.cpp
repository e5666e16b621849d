#include "storage/saves_archive.h"

#include "game/game_identity.h"
#include "storage/file_handler.h"
#include "storage/file_history.h"
#include "storage/file_system.h"
#include "storage/game_documents.h"
#include "storage/log.h"
#include "storage/player_names.h"
#include "storage/profile_store.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <string>
#include <vector>
#ifndef Q_OS_WIN
#include <clocale>
#include <locale.h>
#endif

// The archive's side of moving saves: its layout, its limits, and the checks that stand between
// an archive from anywhere and the data folder. Writing goes through the stores' own rules.

static_assert(std::string_view(SavesArchive::TopFolder.data(),
                               std::size_t(SavesArchive::TopFolder.size()))
                  .starts_with(Game::Title),
              "the archive's folder is named after the game");
const int SavesArchive::MaxSaves = 1000;
const int SavesArchive::MaxEntries = SavesArchive::MaxSaves * (SaveHistory::MaxVersions + 2) + 2;
const qint64 SavesArchive::MaxEntryBytes = FileHandler::MaxDocumentBytes;
const qint64 SavesArchive::MaxTotalBytes = 4 * FileHandler::MaxDocumentBytes;

namespace {

using FileHandler::NativePath;

constexpr qsizetype kProfileSuffixLength = qsizetype(Game::ProfileSuffix.size());
// An archive's times are whole seconds, and a zip's own ones even seconds.
constexpr qint64 kTimeSlackMs = 2000;

struct ReadDeleter
{
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriteDeleter
{
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct EntryDeleter
{
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

/// While it lives, this thread converts names as UTF-8 whatever the process's locale: libarchive
/// converts an archive's names through the locale, and a player's may be the C locale, in which
/// "Zoë.xml" has no spelling. Per thread, so nothing else of the process sees it.
class Utf8Names
{
public:
    Utf8Names()
    {
#ifndef Q_OS_WIN
        m_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (m_utf8)
            m_previous = uselocale(m_utf8);
#endif
    }
    ~Utf8Names()
    {
#ifndef Q_OS_WIN
        if (m_utf8) {
            uselocale(m_previous);
            freelocale(m_utf8);
        }
#endif
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
#ifndef Q_OS_WIN
    locale_t m_utf8 = locale_t(nullptr);
    locale_t m_previous = locale_t(nullptr);
#endif
};

QString libraryError(archive* handle)
{
    const char* text = archive_error_string(handle);
    return text ? QString::fromUtf8(text) : QStringLiteral("no reason given");
}

QDateTime fromSeconds(qint64 seconds)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::UTC);
#else
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
#endif
}

QString sizeText(qint64 bytes)
{
    // Whole mebibytes for the limits; anything else to the byte, so that one more shows.
    constexpr qint64 kMiB = 1024 * 1024;
    return bytes >= kMiB && bytes % kMiB == 0 ? QStringLiteral("%1 MiB").arg(bytes / kMiB)
                                              : QStringLiteral("%1 bytes").arg(bytes);
}

/// Why a file name is none of the saves an archive may hold, or empty; its kind otherwise.
QString saveNameRefusal(const QString& fileName, std::optional<SaveHistory::Kind>& kind)
{
    kind = SaveHistory::kindOf(fileName);
    if (!kind) {
        if (fileName.endsWith(QLatin1StringView(Game::ProfileSuffix), Qt::CaseInsensitive))
            return QStringLiteral("\"%1\" is no player's profile: %2")
                .arg(fileName, PlayerNames::formRefusal(fileName.chopped(kProfileSuffixLength)));
        return QStringLiteral("\"%1\" is none of the game's saves").arg(fileName);
    }
    // A profile new here is also held to the length of a new file's name.
    if (*kind == SaveHistory::Kind::Profile) {
        const QString reason = PlayerNames::lengthRefusal(fileName.chopped(kProfileSuffixLength));
        if (!reason.isEmpty())
            return QStringLiteral("\"%1\" is no player's profile: %2").arg(fileName, reason);
    }
    return {};
}

/// Where an entry sits in an archive of saves.
struct Place
{
    enum class Kind
    {
        Folder,
        Save,
        Version
    };
    Kind kind = Kind::Folder;
    QString save;
    QString version;
};

/// Where the entry of this name belongs, or why it belongs nowhere. Checked on the name alone:
/// nothing is ever unpacked by it, but a name that could lead out of a folder is refused all the
/// same, since a person may unpack the archive with another tool.
QString placeOf(const QString& path, bool folder, Place& place)
{
    if (path.isEmpty())
        return QStringLiteral("an entry has no name");
    const QString shown = u'"' + path + u'"';
    if (path.startsWith(u'/') || path.startsWith(u'\\') ||
        (path.size() >= 2 && path[1] == u':' && path[0].isLetter()))
        return shown + QStringLiteral(" is an absolute name, outside any folder");
    QString trimmed = path;
    if (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    // Windows' separator too: some tools write it, and some that unpack follow it.
    QStringList parts = trimmed.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (parts.contains(QStringLiteral("..")))
        return shown + QStringLiteral(" climbs out of its folder");
    for (const QString& part : std::as_const(parts))
        if (part.isEmpty() || part == u".")
            return shown + QStringLiteral(" has an empty or \".\" part");
    if (parts.front() != SavesArchive::TopFolder)
        return shown + QStringLiteral(" lies outside the folder \"%1\" of an archive of saves")
                           .arg(QString(SavesArchive::TopFolder));

    std::optional<SaveHistory::Kind> kind;
    const bool kept = parts.size() >= 2 && parts[1] == SavesArchive::KeptFolder;
    if (parts.size() == 1 || (kept && parts.size() == 2)) {
        place.kind = Place::Kind::Folder;
        return folder ? QString() : shown + QStringLiteral(" is a file where a folder should be");
    }
    if (!kept && parts.size() == 2) {
        if (const QString refusal = saveNameRefusal(parts[1], kind); !refusal.isEmpty())
            return refusal;
        if (folder)
            return shown + QStringLiteral(" is a folder where a save should be");
        place = {Place::Kind::Save, parts[1], {}};
        return {};
    }
    if (kept && (parts.size() == 3 || parts.size() == 4)) {
        if (const QString refusal = saveNameRefusal(parts[2], kind); !refusal.isEmpty())
            return refusal;
        if (parts.size() == 3) {
            place = {Place::Kind::Folder, parts[2], {}};
            return folder ? QString()
                          : shown + QStringLiteral(" is a file where a folder should be");
        }
        if (!FileHistory::parseVersionName(parts[3].toStdString(), parts[2].toStdString()))
            return shown + QStringLiteral(" is not named as a kept version of %1").arg(parts[2]);
        if (folder)
            return shown + QStringLiteral(" is a folder where a kept version should be");
        place = {Place::Kind::Version, parts[2], parts[3]};
        return {};
    }
    return shown + QStringLiteral(" is not where an archive of saves keeps anything");
}

/// The saves of an archive, as met, by the key of their names (letter case aside).
struct Gathered
{
    QMap<QString, SavesArchive::ArchivedSave> saves;
    int files = 0;
};

/// Why an entry's bytes cannot join what was gathered, or empty when they joined.
QString gather(Gathered& gathered, const Place& place, const QString& path, QByteArray bytes,
               const QDateTime& writtenAt)
{
    const QString key = FileHandler::CapitalsOf(place.save);
    auto found = gathered.saves.find(key);
    if (found == gathered.saves.end()) {
        if (gathered.saves.size() >= SavesArchive::MaxSaves)
            return QStringLiteral("it holds more than %1 saves, more than a data folder holds")
                .arg(SavesArchive::MaxSaves);
        SavesArchive::ArchivedSave save;
        save.fileName = place.save;
        save.kind = *SaveHistory::kindOf(place.save);
        found = gathered.saves.insert(key, save);
    }
    SavesArchive::ArchivedSave& save = *found;
    const QString twice = QStringLiteral("it holds \"%1\" twice (letter case aside)").arg(path);
    if (place.kind == Place::Kind::Save) {
        if (save.current)
            return twice;
        // The save's own spelling wins over its folder of versions'.
        save.fileName = place.save;
        save.current = std::move(bytes);
        save.writtenAt = writtenAt;
        return {};
    }
    for (const SavesArchive::ArchivedVersion& version : std::as_const(save.versions))
        if (FileHandler::CapitalsOf(version.name) == FileHandler::CapitalsOf(place.version))
            return twice;
    if (save.versions.size() >= SaveHistory::MaxVersions)
        return QStringLiteral("it holds more than %1 kept versions of %2, more than the history "
                              "keeps")
            .arg(SaveHistory::MaxVersions)
            .arg(place.save);
    save.versions.append({place.version, std::move(bytes)});
    return {};
}

/// An entry's whole content, read no further than it claims and the limits allow; why not.
QString readContent(archive* reader, archive_entry* entry, const QString& path, qint64 total,
                    QByteArray& bytes)
{
    const qint64 claimed = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    const QString shown = u'"' + path + u'"';
    if (claimed > SavesArchive::MaxEntryBytes)
        return shown + QStringLiteral(" claims %1, more than the storage keeps in a file (%2)")
                           .arg(sizeText(claimed), sizeText(SavesArchive::MaxEntryBytes));
    const qint64 bound = claimed >= 0 ? claimed : SavesArchive::MaxEntryBytes;
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, buffer, sizeof buffer);
        if (read == 0)
            break;
        if (read < 0)
            return QStringLiteral("it is damaged or cut short at %1: %2")
                .arg(shown, libraryError(reader));
        if (bytes.size() + read > bound)
            return claimed >= 0 ? shown + QStringLiteral(" unpacks to more than the %1 it claims")
                                              .arg(sizeText(claimed))
                                : shown + QStringLiteral(" is larger than the storage keeps in a "
                                                         "file (%1)")
                                              .arg(sizeText(SavesArchive::MaxEntryBytes));
        if (total + bytes.size() + read > SavesArchive::MaxTotalBytes)
            return QStringLiteral("it unpacks to more than %1, more than a data folder holds")
                .arg(sizeText(SavesArchive::MaxTotalBytes));
        bytes.append(buffer, qsizetype(read));
    }
    if (claimed >= 0 && bytes.size() != claimed)
        return QStringLiteral("it is damaged or cut short at %1: %2 of the %3 it claims")
            .arg(shown, sizeText(bytes.size()), sizeText(claimed));
    return {};
}

/// Why the entry is not a plain file or folder, or empty.
QString typeRefusal(archive_entry* entry, const QString& path)
{
    const QString shown = u'"' + path + u'"';
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
        archive_entry_filetype(entry) == AE_IFLNK)
        return shown + QStringLiteral(" is a link");
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
        return shown + QStringLiteral(" is a device, a pipe or a socket, not a file");
    if (archive_entry_is_encrypted(entry))
        return shown + QStringLiteral(" is encrypted");
    return {};
}

SavesArchive::Contents refused(QString why)
{
    SavesArchive::Contents contents;
    contents.refusal = std::move(why);
    return contents;
}

QList<SavesArchive::ArchivedSave> inOrder(const Gathered& gathered)
{
    QList<SavesArchive::ArchivedSave> saves = gathered.saves.values();
    for (SavesArchive::ArchivedSave& save : saves)
        std::sort(
            save.versions.begin(), save.versions.end(),
            [](const SavesArchive::ArchivedVersion& a, const SavesArchive::ArchivedVersion& b) {
                // The stamp first in each name: name order is the order of keeping.
                return a.name > b.name;
            });
    std::stable_sort(saves.begin(), saves.end(),
                     [](const SavesArchive::ArchivedSave& a, const SavesArchive::ArchivedSave& b) {
                         return SaveHistory::listOrder(a.kind) < SaveHistory::listOrder(b.kind);
                     });
    return saves;
}

/// The file's bytes as the storage reads them; why not.
QString readStored(const QString& path, QByteArray& bytes)
{
    std::string stored;
    const FileSystem::Outcome read =
        FileSystem::readFile(NativePath(path), FileHandler::MaxDocumentBytes, stored);
    if (!read.done())
        return FileHandler::FromNativePath(read.reason);
    bytes = QByteArray::fromStdString(stored);
    return {};
}

/// The history's name of a version as a key: its stamp, whatever the extension's letter case.
QString versionKey(const QString& versionName, const QString& fileName)
{
    const std::optional<FileHistory::Stamp> stamp =
        FileHistory::parseVersionName(NativePath(versionName), NativePath(fileName));
    if (!stamp)
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(stamp->keptAtMs)
        .arg(stamp->sequence)
        .arg(stamp->deleted ? 1 : 0);
}

} // namespace

QString SavesArchive::textRefusal(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            return QStringLiteral("it holds a NUL byte, which no text has");
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return QStringLiteral("it holds control characters, which no save of the game has");
    }
    if (bytes.isValidUtf8())
        return {};
    // The five bytes Windows-1252 leaves undefined.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
            return QStringLiteral("it is neither UTF-8 nor Windows-1252 text");
    }
    return {};
}

SavesArchive::Contents SavesArchive::read(QByteArrayView bytes)
{
    if (bytes.size() > MaxTotalBytes)
        return refused(QStringLiteral("it is larger than %1, more than a data folder holds")
                           .arg(sizeText(MaxTotalBytes)));
    const Utf8Names utf8Names;
    std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    if (!reader)
        return refused(QStringLiteral("no archive reader could be made"));
    // Zip is what the export writes; tar (plain or gzipped) is what a person may pack by hand.
    // A zip is read by its central directory, the list every archive tool shows: one cut short
    // has none, and is not read from its first entries on as if whole.
    archive_read_support_format_zip_seekable(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    const bool looksLikeZip = bytes.size() >= 4 && bytes.first(4) == QByteArrayView("PK\x03\x04");
    const auto unreadable = [&](int entries) {
        return refused(
            entries > 0 || looksLikeZip
                ? QStringLiteral("it is damaged or cut short: %1").arg(libraryError(reader.get()))
                : QStringLiteral("it is no zip or tar archive: %1")
                      .arg(libraryError(reader.get())));
    };
    if (archive_read_open_memory(reader.get(), bytes.data(), size_t(bytes.size())) != ARCHIVE_OK)
        return unreadable(0);

    Gathered gathered;
    int entries = 0;
    qint64 total = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int header = archive_read_next_header(reader.get(), &entry);
        if (header == ARCHIVE_EOF)
            break;
        // A warning is about a name's character set, which the UTF-8 name below settles.
        if (header < ARCHIVE_WARN || !entry)
            return unreadable(entries);
        if (++entries > MaxEntries)
            return refused(QStringLiteral("it holds more than %1 entries, more than a data "
                                          "folder holds")
                               .arg(MaxEntries));
        // The name as UTF-8; where the process's locale cannot hold it (the C locale, say),
        // libarchive keeps the name's own bytes instead, which must then be UTF-8 themselves.
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name)
            name = archive_entry_pathname(entry);
        if (!name)
            return refused(
                QStringLiteral("the name of its entry %1 is no valid text").arg(entries));
        const QByteArrayView nameBytes(name);
        if (!nameBytes.isValidUtf8())
            return refused(
                QStringLiteral("the name of its entry %1 is no valid text").arg(entries));
        const QString path = QString::fromUtf8(nameBytes);
        if (const QString refusal = typeRefusal(entry, path); !refusal.isEmpty())
            return refused(refusal);
        Place place;
        const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
        if (const QString refusal = placeOf(path, folder, place); !refusal.isEmpty())
            return refused(refusal);
        if (place.kind == Place::Kind::Folder)
            continue;
        QByteArray content;
        if (const QString refusal = readContent(reader.get(), entry, path, total, content);
            !refusal.isEmpty())
            return refused(refusal);
        if (const QString refusal = textRefusal(content); !refusal.isEmpty())
            return refused(QStringLiteral("\"%1\" is no text: %2").arg(path, refusal));
        total += content.size();
        const QDateTime writtenAt = archive_entry_mtime_is_set(entry)
                                        ? fromSeconds(qint64(archive_entry_mtime(entry)))
                                        : QDateTime();
        if (const QString refusal = gather(gathered, place, path, std::move(content), writtenAt);
            !refusal.isEmpty())
            return refused(refusal);
        ++gathered.files;
    }
    if (gathered.files == 0)
        return refused(
            QStringLiteral("it holds no saves of %1").arg(QString::fromUtf8(Game::Title)));
    Contents contents;
    contents.saves = inOrder(gathered);
    return contents;
}

SavesArchive::Contents SavesArchive::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("it cannot be read: %1").arg(file.errorString()));
    if (file.size() > MaxTotalBytes)
        return refused(QStringLiteral("it is larger than %1, more than a data folder holds")
                           .arg(sizeText(MaxTotalBytes)));
    const QByteArray bytes = file.read(MaxTotalBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(QStringLiteral("it cannot be read: %1").arg(file.errorString()));
    return read(bytes);
}

SavesArchive::SavesArchive(QString dataFolder) : m_dataFolder(std::move(dataFolder))
{}

SavesArchive::Exported SavesArchive::exportTo(const QString& archivePath) const
{
    Exported exported;
    const QList<SaveHistory::SavedFile> files = SaveHistory(m_dataFolder).savedFiles();
    if (files.isEmpty()) {
        exported.message = QStringLiteral("There are no saves to export yet.");
        return exported;
    }
    if (files.size() > MaxSaves) {
        exported.message = QStringLiteral("There are %1 saves, more than an archive takes (%2).")
                               .arg(files.size())
                               .arg(MaxSaves);
        return exported;
    }

    QSaveFile output(archivePath);
    if (!output.open(QIODevice::WriteOnly)) {
        exported.message =
            QStringLiteral("%1 cannot be written: %2").arg(archivePath, output.errorString());
        return exported;
    }
    const Utf8Names utf8Names;
    std::unique_ptr<archive, WriteDeleter> writer(archive_write_new());
    archive_write_set_format_zip(writer.get());
    // Not padded to a tape's block: the archive ends where the zip does.
    archive_write_set_bytes_in_last_block(writer.get(), 1);
    archive_write_set_format_option(writer.get(), "zip", "compression", "deflate");
    // Names as UTF-8, flagged so, whatever this process's locale: every tool then reads them.
    archive_write_set_format_option(writer.get(), "zip", "hdrcharset", "UTF-8");
    const auto write = [](archive*, void* client, const void* buffer, size_t length) {
        auto* file = static_cast<QSaveFile*>(client);
        return file->write(static_cast<const char*>(buffer), qint64(length)) == qint64(length)
                   ? la_ssize_t(length)
                   : la_ssize_t(-1);
    };
    if (archive_write_open(writer.get(), &output, nullptr, write, nullptr) != ARCHIVE_OK) {
        exported.message =
            QStringLiteral("%1 cannot be written: %2").arg(archivePath, libraryError(writer.get()));
        return exported;
    }

    qint64 total = 0;
    QString failure;
    const auto add = [&](const QString& name, const QByteArray& bytes, const QDateTime& time) {
        if (const QString refusal = textRefusal(bytes); !refusal.isEmpty()) {
            exported.leftOut.append(QStringLiteral("%1: %2").arg(name, refusal));
            return false;
        }
        if (total + bytes.size() > MaxTotalBytes) {
            exported.leftOut.append(QStringLiteral("%1: the archive would exceed %2")
                                        .arg(name, sizeText(MaxTotalBytes)));
            return false;
        }
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(),
                                        (QString(TopFolder) + u'/' + name).toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), bytes.size());
        if (time.isValid())
            archive_entry_set_mtime(entry.get(), time_t(time.toSecsSinceEpoch()), 0);
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
            archive_write_data(writer.get(), bytes.constData(), size_t(bytes.size())) !=
                la_ssize_t(bytes.size())) {
            if (failure.isEmpty())
                failure = libraryError(writer.get());
            return false;
        }
        total += bytes.size();
        return true;
    };

    for (const SaveHistory::SavedFile& file : files) {
        if (file.exists) {
            QByteArray bytes;
            if (const QString why = readStored(m_dataFolder + u'/' + file.fileName, bytes);
                !why.isEmpty())
                exported.leftOut.append(QStringLiteral("%1: %2").arg(file.fileName, why));
            else if (add(file.fileName, bytes, file.writtenAt))
                ++exported.saves;
        }
        // The newest that the history keeps, should a folder hold more.
        for (qsizetype i = 0; i < file.versions.size() && i < SaveHistory::MaxVersions; ++i) {
            const QString& version = file.versions[i].name;
            const QString name = QString(KeptFolder) + u'/' + file.fileName + u'/' + version;
            std::string bytes;
            const FileSystem::Outcome read =
                FileHistory::readVersion(NativePath(m_dataFolder), NativePath(file.fileName),
                                         NativePath(version), FileHistory::Limits{}, bytes);
            if (!read.done())
                exported.leftOut.append(
                    QStringLiteral("%1: %2").arg(name, FileHandler::FromNativePath(read.reason)));
            else if (add(name, QByteArray::fromStdString(bytes), file.versions[i].keptAt))
                ++exported.versions;
        }
        if (!failure.isEmpty())
            break;
    }
    if (failure.isEmpty() && archive_write_close(writer.get()) != ARCHIVE_OK)
        failure = libraryError(writer.get());
    if (failure.isEmpty() && !output.commit())
        failure = output.errorString();
    if (!failure.isEmpty()) {
        output.cancelWriting();
        exported.message = QStringLiteral("%1 was not written: %2").arg(archivePath, failure);
        qCWarning(lcStorage).noquote() << "export:" << exported.message;
        return exported;
    }
    exported.done = true;
    exported.message =
        QStringLiteral("Exported %1 and %2 to %3.")
            .arg(exported.saves == 1 ? QStringLiteral("1 save")
                                     : QStringLiteral("%1 saves").arg(exported.saves),
                 exported.versions == 1 ? QStringLiteral("1 kept version")
                                        : QStringLiteral("%1 kept versions").arg(exported.versions),
                 archivePath);
    for (const QString& left : std::as_const(exported.leftOut))
        qCWarning(lcStorage).noquote() << "export: left out" << left;
    qCInfo(lcStorage).noquote() << "export:" << exported.message;
    return exported;
}

QList<SavesArchive::PlannedSave> SavesArchive::plan(const Contents& contents) const
{
    const QList<SaveHistory::SavedFile> here = SaveHistory(m_dataFolder).savedFiles();
    QList<PlannedSave> planned;
    for (const ArchivedSave& save : contents.saves) {
        // The same file here: by its very name, else by its name regardless of letter case, as
        // the game's commands find a profile.
        const SaveHistory::SavedFile* match = nullptr;
        for (const SaveHistory::SavedFile& file : here)
            if (file.fileName == save.fileName)
                match = &file;
        const QString capitals = FileHandler::CapitalsOf(save.fileName);
        for (const SaveHistory::SavedFile& file : here)
            if (!match && FileHandler::CapitalsOf(file.fileName) == capitals)
                match = &file;

        PlannedSave row;
        row.fileName = save.fileName;
        row.hereName = match ? match->fileName : save.fileName;
        row.kind = save.kind;
        row.archiveSize = save.current ? save.current->size() : -1;
        row.archiveWrittenAt = save.writtenAt;
        if (match && match->exists) {
            row.hereSize = match->size;
            row.hereWrittenAt = match->writtenAt;
        }
        QStringList keys;
        if (match)
            for (const SaveHistory::Version& version : match->versions)
                keys.append(versionKey(version.name, match->fileName));
        for (const ArchivedVersion& version : save.versions)
            if (!keys.contains(versionKey(version.name, save.fileName)))
                ++row.newVersions;

        QByteArray hereBytes;
        const bool readable =
            match && match->exists &&
            readStored(m_dataFolder + u'/' + match->fileName, hereBytes).isEmpty();
        if (!save.current) {
            row.comparison = Comparison::OnlyKept;
        } else if (!match || !match->exists) {
            row.comparison = Comparison::New;
        } else if (readable && hereBytes == *save.current) {
            row.comparison = Comparison::Same;
        } else if (save.writtenAt.isValid() && match->writtenAt.isValid() &&
                   qAbs(save.writtenAt.msecsTo(match->writtenAt)) > kTimeSlackMs) {
            row.comparison =
                save.writtenAt > match->writtenAt ? Comparison::Newer : Comparison::Older;
        } else {
            row.comparison = Comparison::Differs;
        }
        row.changes =
            (row.comparison != Comparison::Same && row.comparison != Comparison::OnlyKept) ||
            row.newVersions > 0;
        planned.append(row);
    }
    return planned;
}

SavesArchive::Imported SavesArchive::bringIn(const Contents& contents,
                                             const QStringList& chosen) const
{
    Imported imported;
    if (!contents.taken())
        return imported;
    const QList<PlannedSave> planned = plan(contents);
    for (qsizetype i = 0; i < contents.saves.size(); ++i) {
        const ArchivedSave& save = contents.saves[i];
        const PlannedSave& row = planned[i];
        if (!chosen.contains(save.fileName) || !row.changes)
            continue;
        QStringList problems;
        if (row.newVersions > 0) {
            std::vector<std::string> names;
            names.reserve(std::size_t(save.versions.size()));
            std::vector<FileHistory::Arrival> arrivals;
            for (const ArchivedVersion& version : save.versions)
                names.push_back(NativePath(version.name));
            for (qsizetype v = 0; v < save.versions.size(); ++v)
                arrivals.push_back({names[std::size_t(v)],
                                    std::string_view(save.versions[v].bytes.constData(),
                                                     std::size_t(save.versions[v].bytes.size()))});
            int added = 0;
            FileHistory::Notes notes;
            const FileSystem::Outcome outcome =
                FileHistory::addVersions(NativePath(m_dataFolder), NativePath(row.hereName),
                                         arrivals, FileHistory::Limits{}, added, notes);
            imported.versionsAdded += added;
            for (const std::string& note : notes)
                qCWarning(lcStorage).noquote() << "import: history of" << row.hereName << ":"
                                               << FileHandler::FromNativePath(note);
            if (!outcome.done())
                problems.append(QStringLiteral("its kept versions: %1")
                                    .arg(FileHandler::FromNativePath(outcome.reason)));
        }
        const bool write =
            row.comparison == Comparison::New || row.comparison == Comparison::Newer ||
            row.comparison == Comparison::Older || row.comparison == Comparison::Differs;
        if (write) {
            bool written = false;
            switch (save.kind) {
            case SaveHistory::Kind::Profile:
                written =
                    ProfileStore(m_dataFolder)
                        .RestoreProfile(row.hereName.chopped(kProfileSuffixLength), *save.current);
                break;
            case SaveHistory::Kind::HighScores:
                written = GameDocuments(m_dataFolder).RestoreHighScores(*save.current);
                break;
            case SaveHistory::Kind::ConfigData:
                written = GameDocuments(m_dataFolder).RestoreConfigData(*save.current);
                break;
            }
            if (!written)
                problems.append(
                    QStringLiteral("it could not be written (the game's log says why)"));
        }
        if (problems.isEmpty()) {
            imported.broughtIn.append(save.fileName);
            qCInfo(lcStorage).noquote() << "import: brought in" << save.fileName;
        } else {
            imported.notBroughtIn.append(save.fileName + QStringLiteral(": ") +
                                         problems.join(QStringLiteral("; ")));
            qCWarning(lcStorage).noquote()
                << "import: not brought in" << imported.notBroughtIn.last();
        }
    }
    return imported;
}

QString SavesArchive::comparisonText(Comparison comparison)
{
    switch (comparison) {
    case Comparison::New:
        return QStringLiteral("new");
    case Comparison::Same:
        return QStringLiteral("the same");
    case Comparison::Newer:
        return QStringLiteral("newer");
    case Comparison::Older:
        return QStringLiteral("older");
    case Comparison::Differs:
        return QStringLiteral("differs");
    case Comparison::OnlyKept:
        break;
    }
    return QStringLiteral("only kept versions");
}
