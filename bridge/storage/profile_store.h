#pragma once

#include <QString>

/// The players' profiles: one file per player, <name>.xml in the data folder. Every call goes
/// to the disk; nothing is cached. Failures are logged and leave every stored file as it was.
class ProfileStore
{
public:
    explicit ProfileStore(QString saveFolder);

    /// Player names in capitals joined by ",", the most recently written first; "" for none.
    QString GetPlayerList() const;
    /// Creates the profile empty, or empties an existing one. False when nothing was written.
    bool CreatePlayer(const QString& name);
    /// The profile's whole text as stored; "" when it is missing, unreadable or refused.
    QString LoadLevelData(const QString& name) const;
    /// "name|data": replaces the profile's content with data and a line end.
    bool SaveLevelData(const QString& argument);
    /// Deletes the profile. False when there was nothing to delete or it could not be deleted.
    bool DeletePlayer(const QString& name);

    const QString& saveFolder() const { return m_saveFolder; }

private:
    QString m_saveFolder;
};
