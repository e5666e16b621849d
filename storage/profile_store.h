#pragma once

#include "bridge/save_outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

/// The players' profiles: one file per player, <name>.xml in the data folder. Every call goes
/// to the disk; nothing is cached. Failures are logged and leave every stored file as it was; a
/// change answers with its SaveOutcome, refused for a name the storage does not take.
class ProfileStore
{
public:
    explicit ProfileStore(QString saveFolder);

    /// Player names in capitals joined by ",", the most recently written first; "" for none.
    QString GetPlayerList() const;
    /// Creates the profile empty, or empties an existing one.
    SaveOutcome CreatePlayer(const QString& name);
    /// The profile's whole text as stored; "" when it is missing, unreadable or refused.
    QString LoadLevelData(const QString& name) const;
    /// Replaces the profile's content with data and a line end.
    SaveOutcome SaveLevelData(const QString& name, const QString& data);
    /// Deletes the profile; refused when there was nothing to delete.
    SaveOutcome DeletePlayer(const QString& name);

    /// Puts stored bytes back as the profile, unchanged, by the same name rules as the game's
    /// commands: for a version out of the history (SaveHistory). False, logged, when nothing was
    /// written.
    bool RestoreProfile(const QString& name, const QByteArray& stored);

    // Every change above keeps the content it replaces or deletes in the data folder's history.

    /// The list answer for profile file names in the folder's order and their write times
    /// (0 when unknown): the newest swapped into the first place, no other entry moved, each
    /// name without its last 4 characters and in capitals, joined by ",". "" for [""].
    static QString playerListFrom(QStringList fileNames, const QList<quint64>& writeTimes);

private:
    /// The path of the profile file for name, matched to an existing file regardless of
    /// letter case; nothing (logged) when the name is refused.
    std::optional<QString> profilePath(const QString& name, const char* command) const;

    QString m_saveFolder;
};
