#include "storage/profile_store.h"

#include "game/game_identity.h"
#include "storage/file_handler.h"
#include "storage/log.h"
#include "storage/player_names.h"

namespace {

constexpr qsizetype kProfileSuffixLength = qsizetype(Game::ProfileSuffix.size());

// A player who saved over, emptied or deleted a profile by mistake gets it back from there.
constexpr FileHandler::History kHistory = FileHandler::History::Keep;

/// True for the list of a folder without profiles, [""]: joined, it is the empty string.
bool holdsNoProfile(const QStringList& fileNames)
{
    return fileNames.isEmpty() || (fileNames.size() == 1 && fileNames.front().isEmpty());
}

} // namespace

ProfileStore::ProfileStore(QString saveFolder) : m_saveFolder(std::move(saveFolder))
{}

QString ProfileStore::playerListFrom(QStringList fileNames, const QList<quint64>& writeTimes)
{
    if (holdsNoProfile(fileNames))
        return {};
    // Strictly greater, in list order: of equal times the first listed stays first, and a
    // time of 0 (unknown) never displaces position 0.
    quint64 newestTime = 0;
    qsizetype newest = 0;
    for (qsizetype i = 0; i < fileNames.size() && i < writeTimes.size(); ++i) {
        if (writeTimes[i] > newestTime) {
            newestTime = writeTimes[i];
            newest = i;
        }
    }
    // A swap, not a sort: the game has always shown the rest in the folder's own order.
    if (newest != 0)
        fileNames.swapItemsAt(0, newest);
    // Simple capitals: as long as the name itself, and matched back to its file by every command.
    for (QString& name : fileNames)
        name = FileHandler::CapitalsOf(
            QStringView(name).left(qMax<qsizetype>(0, name.size() - kProfileSuffixLength)));
    return fileNames.join(u',');
}

QString ProfileStore::GetPlayerList() const
{
    const QStringList fileNames = FileHandler::GetFileList(m_saveFolder + QStringLiteral("/*") +
                                                           QLatin1StringView(Game::ProfileSuffix));
    QList<quint64> writeTimes;
    writeTimes.reserve(fileNames.size());
    if (!holdsNoProfile(fileNames)) {
        for (const QString& fileName : fileNames)
            writeTimes.append(FileHandler::GetFileWriteTime(m_saveFolder + u'/' + fileName));
    }
    return playerListFrom(fileNames, writeTimes);
}

std::optional<QString> ProfileStore::profilePath(const QString& name, const char* command) const
{
    const auto refuse = [&](const QString& reason) {
        qCWarning(lcStorage).nospace() << command << " refused the player name " << name << ": "
                                       << qUtf8Printable(reason) << "; no file was touched";
        return std::nullopt;
    };
    if (const QString reason = PlayerNames::formRefusal(name); !reason.isEmpty())
        return refuse(reason);
    const QString fileName = PlayerNames::profileFileName(name);
    // The list reports names in capitals, so the game may come back as ALICE for alice.xml;
    // the file keeps its own name.
    const QString existing = FileHandler::FindFileIgnoringCase(m_saveFolder, fileName);
    if (!existing.isEmpty())
        return m_saveFolder + u'/' + existing;
    // Only a new file is held to the length limit: a capital may take more bytes than its
    // letter ("ɐ" and "Ɐ"), and the name of an existing profile is a valid file name already.
    if (const QString reason = PlayerNames::lengthRefusal(name); !reason.isEmpty())
        return refuse(reason);
    return m_saveFolder + u'/' + fileName;
}

SaveOutcome ProfileStore::CreatePlayer(const QString& name)
{
    const std::optional<QString> path = profilePath(name, "CreatePlayer");
    if (!path)
        return SaveOutcome::refused();
    // An existing profile is emptied on purpose: the game starts a player over this way.
    return FileHandler::WriteWholeFile(*path, QStringView(), FileHandler::LineEnd::None, kHistory);
}

QString ProfileStore::LoadLevelData(const QString& name) const
{
    const std::optional<QString> path = profilePath(name, "LoadLevelData");
    return path ? FileHandler::ReadWholeFile(*path) : QString();
}

SaveOutcome ProfileStore::SaveLevelData(const QString& name, const QString& data)
{
    const std::optional<QString> path = profilePath(name, "SaveLevelData");
    if (!path)
        return SaveOutcome::refused();
    return FileHandler::WriteWholeFile(*path, data, FileHandler::LineEnd::CrLf, kHistory);
}

SaveOutcome ProfileStore::DeletePlayer(const QString& name)
{
    const std::optional<QString> path = profilePath(name, "DeletePlayer");
    if (!path)
        return SaveOutcome::refused();
    return FileHandler::DeleteFile(*path, kHistory);
}

bool ProfileStore::RestoreProfile(const QString& name, const QByteArray& stored)
{
    const std::optional<QString> path = profilePath(name, "RestoreProfile");
    return path && FileHandler::WriteWholeBytes(*path, stored, kHistory).written();
}
