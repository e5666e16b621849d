#include "storage/save_history.h"

#include "game/game_identity.h"
#include "storage/file_handler.h"
#include "storage/file_history.h"
#include "storage/file_system.h"
#include "storage/game_documents.h"
#include "storage/log.h"
#include "storage/player_names.h"
#include "storage/profile_store.h"
#include "storage/stored_text.h"

#include <QMap>
#include <QTimeZone>
#include <algorithm>
#include <string>
#include <vector>

// The window's side of the history. The history itself (names, keeping, pruning, what is passed
// over) is FileHistory's, shared with the Windows side; here are the game's file names, text and
// times, the log, and the road back through the stores' own rules.

const int SaveHistory::MaxVersions = FileHistory::Limits{}.versions;
const qint64 SaveHistory::MaxBytes = FileHistory::Limits{}.bytes;

namespace {

constexpr qsizetype kProfileSuffixLength = qsizetype(Game::ProfileSuffix.size());
// Milliseconds from the 1601 epoch of Windows file times to the Unix epoch.
constexpr qint64 kMsFrom1601To1970 = Q_INT64_C(11644473600000);

using FileHandler::FromNativePath;
using FileHandler::NativePath;

QDateTime fromMs(qint64 ms)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::UTC);
#else
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
#endif
}

/// A write time in 100-ns intervals since 1601 as a time; invalid for 0, unknown.
QDateTime fromTicks(quint64 ticks)
{
    return ticks == 0 ? QDateTime() : fromMs(qint64(ticks / 10'000) - kMsFrom1601To1970);
}

/// Entries passed over on the way: what a player sees missing from the window is in the log.
void logPassedOver(const FileHistory::Notes& passedOver)
{
    for (const std::string& note : passedOver)
        qCWarning(lcStorage).nospace()
            << "history: passing over " << qUtf8Printable(FromNativePath(note));
}

/// The key under which two spellings are one file: the name itself, or where the platform
/// ignores letter case, its capitals.
QString fileKey(const QString& fileName)
{
    return FileSystem::NamesIgnoreCase ? FileHandler::CapitalsOf(fileName) : fileName;
}

} // namespace

int SaveHistory::listOrder(Kind kind)
{
    switch (kind) {
    case Kind::HighScores:
        return 0;
    case Kind::ConfigData:
        return 1;
    case Kind::Profile:
        break;
    }
    return 2;
}

SaveHistory::SaveHistory(QString dataFolder) : m_dataFolder(std::move(dataFolder))
{}

std::optional<SaveHistory::Kind> SaveHistory::kindOf(const QString& fileName)
{
    const QString capitals = FileHandler::CapitalsOf(fileName);
    if (capitals == FileHandler::CapitalsOf(GameDocuments::HighScoresFileName))
        return Kind::HighScores;
    if (capitals == FileHandler::CapitalsOf(GameDocuments::ConfigDataFileName))
        return Kind::ConfigData;
    // The profiles the game lists, by the name rules of its commands.
    if (capitals.endsWith(QLatin1StringView(Game::ProfileSuffix), Qt::CaseInsensitive) &&
        PlayerNames::formRefusal(fileName.chopped(kProfileSuffixLength)).isEmpty())
        return Kind::Profile;
    return std::nullopt;
}

SaveHistory::SavedFile SaveHistory::describe(const QString& fileName, Kind kind) const
{
    SavedFile file;
    file.fileName = fileName;
    file.kind = kind;
    if (kind == Kind::Profile)
        file.playerName = fileName.chopped(kProfileSuffixLength);

    FileSystem::EntryStatus status;
    const FileSystem::Outcome found =
        FileSystem::entryStatus(NativePath(m_dataFolder + u'/' + fileName), status, true);
    if (found.done() && status.type == FileSystem::EntryStatus::Type::File) {
        file.exists = true;
        file.size = status.size;
        file.writtenAt = fromTicks(status.writeTicks);
    } else if (found.kind == FileSystem::Outcome::Kind::Refused ||
               (found.done() && status.type != FileSystem::EntryStatus::Type::Folder)) {
        // Listed by the game all the same (a link leading out, say), though it reads nothing.
        file.exists = true;
    }

    const FileHistory::Limits limits;
    std::vector<FileHistory::Version> versions;
    FileHistory::Notes passedOver;
    const FileSystem::Outcome listed = FileHistory::listVersions(
        NativePath(m_dataFolder), NativePath(fileName), limits, versions, passedOver);
    logPassedOver(passedOver);
    if (!listed.done() && listed.kind != FileSystem::Outcome::Kind::Missing)
        qCWarning(lcStorage).nospace()
            << "history of " << fileName
            << ": no versions: " << qUtf8Printable(FromNativePath(listed.reason));
    for (const FileHistory::Version& kept : versions) {
        Version version;
        version.name = FromNativePath(kept.name);
        version.keptAt = fromMs(kept.stamp.keptAtMs);
        version.writtenAt = fromTicks(kept.writeTicks);
        version.size = kept.size;
        version.deleted = kept.stamp.deleted;
        file.versions.append(version);
    }
    return file;
}

QList<SaveHistory::SavedFile> SaveHistory::savedFiles() const
{
    // By key, the first spelling met standing for the file.
    QMap<QString, std::pair<QString, Kind>> names;
    const auto add = [&names](const QString& fileName) {
        if (fileName.isEmpty())
            return;
        const std::optional<Kind> kind = kindOf(fileName);
        if (!kind) {
            qCDebug(lcStorage) << "history: not a file the game saves:" << fileName;
            return;
        }
        names.insert(fileKey(fileName), {fileName, *kind});
    };
    for (const QString& fileName : FileHandler::GetFileList(m_dataFolder + QStringLiteral("/*") +
                                                            QLatin1StringView(Game::ProfileSuffix)))
        add(fileName);
    for (const QString& document :
         {GameDocuments::HighScoresFileName, GameDocuments::ConfigDataFileName})
        add(FileHandler::FindFileIgnoringCase(m_dataFolder, document));

    std::vector<std::string> kept;
    FileHistory::Notes passedOver;
    const FileSystem::Outcome listed =
        FileHistory::listFiles(NativePath(m_dataFolder), kept, passedOver);
    logPassedOver(passedOver);
    if (!listed.done() && listed.kind != FileSystem::Outcome::Kind::Missing)
        qCWarning(lcStorage).nospace()
            << "history: " << qUtf8Printable(FromNativePath(listed.reason));
    for (const std::string& name : kept) {
        const QString fileName = FromNativePath(name);
        if (!kindOf(fileName)) {
            qCWarning(lcStorage).nospace() << "history: passing over the folder " << fileName
                                           << ": it is named after no file the game saves";
            continue;
        }
        if (!names.contains(fileKey(fileName)))
            add(fileName);
    }

    QList<SavedFile> files;
    for (const auto& [fileName, kind] : std::as_const(names))
        files.append(describe(fileName, kind));
    std::stable_sort(files.begin(), files.end(), [](const SavedFile& a, const SavedFile& b) {
        if (a.kind != b.kind)
            return listOrder(a.kind) < listOrder(b.kind);
        const QString capitalsA = FileHandler::CapitalsOf(a.fileName);
        const QString capitalsB = FileHandler::CapitalsOf(b.fileName);
        return capitalsA != capitalsB ? capitalsA < capitalsB : a.fileName < b.fileName;
    });
    return files;
}

std::optional<SaveHistory::SavedFile> SaveHistory::savedFile(const QString& fileName) const
{
    const std::optional<Kind> kind = kindOf(fileName);
    if (!kind)
        return std::nullopt;
    SavedFile file = describe(fileName, *kind);
    if (!file.exists && file.versions.isEmpty())
        return std::nullopt;
    return file;
}

std::optional<QByteArray> SaveHistory::versionBytes(const QString& fileName,
                                                    const QString& versionName,
                                                    const char* doing) const
{
    if (!kindOf(fileName)) {
        qCWarning(lcStorage).nospace() << "history: not " << doing << " " << fileName
                                       << ": it is no file the game saves; nothing was touched";
        return std::nullopt;
    }
    std::string bytes;
    const FileSystem::Outcome read =
        FileHistory::readVersion(NativePath(m_dataFolder), NativePath(fileName),
                                 NativePath(versionName), FileHistory::Limits{}, bytes);
    if (!read.done()) {
        qCWarning(lcStorage).nospace()
            << "history: not " << doing << " " << versionName << " of " << fileName << ": "
            << qUtf8Printable(FromNativePath(read.reason)) << "; nothing was touched";
        return std::nullopt;
    }
    return QByteArray::fromStdString(bytes);
}

std::optional<QString> SaveHistory::readVersion(const QString& fileName,
                                                const QString& versionName) const
{
    const std::optional<QByteArray> bytes = versionBytes(fileName, versionName, "reading");
    if (!bytes)
        return std::nullopt;
    return StoredText::decode(*bytes);
}

bool SaveHistory::restore(const QString& fileName, const QString& versionName)
{
    const std::optional<QByteArray> stored = versionBytes(fileName, versionName, "restoring");
    if (!stored)
        return false;
    const Kind kind = *kindOf(fileName);
    bool restored = false;
    switch (kind) {
    case Kind::Profile:
        restored = ProfileStore(m_dataFolder)
                       .RestoreProfile(fileName.chopped(kProfileSuffixLength), *stored);
        break;
    case Kind::HighScores:
        restored = GameDocuments(m_dataFolder).RestoreHighScores(*stored);
        break;
    case Kind::ConfigData:
        restored = GameDocuments(m_dataFolder).RestoreConfigData(*stored);
        break;
    }
    if (restored)
        qCInfo(lcStorage).nospace() << "history: restored " << fileName << " from " << versionName;
    return restored;
}
