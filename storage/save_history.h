#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

/// The earlier versions of the player's saves that the storage keeps whenever it replaces or
/// deletes one (the profiles, hs.dat, config.dat), and the way back to them: what a window shows
/// a player who wants a save back. QtCore only; every call goes to the disk, nothing is cached.
///
/// The versions live in the data folder's history, out of the game's sight (FileHistory:
/// <data folder>/.history/<file name>/<version>). Each stored file keeps at most MaxVersions of
/// them and no more than MaxBytes together, the oldest pruned first and the newest kept whatever
/// its size; a deleted profile's versions are kept by the same rule. What is damaged or foreign
/// in the history (links, folders or other files where versions belong, names that are not
/// versions', files larger than the storage reads) is passed over with its reason logged, and
/// never followed.
class SaveHistory
{
public:
    static const int MaxVersions;
    static const qint64 MaxBytes;

    enum class Kind
    {
        Profile,
        HighScores,
        ConfigData
    };

    struct Version
    {
        /// Its name in the history, which readVersion() and restore() take.
        QString name;
        /// When the storage replaced or deleted it, UTC.
        QDateTime keptAt;
        /// When the game wrote it, UTC; invalid when unknown.
        QDateTime writtenAt;
        qint64 size = 0;
        /// The file's last content before it was deleted.
        bool deleted = false;
    };

    struct SavedFile
    {
        /// The file's name in the data folder as stored: "Alice.xml", "hs.dat", "config.dat".
        QString fileName;
        Kind kind = Kind::Profile;
        /// For a profile, the player's name as the file spells it (the game lists it in
        /// capitals); empty for the documents.
        QString playerName;
        /// Whether the file exists now; its size (-1 when unknown, a link that leads out of
        /// the data folder, say) and write time then.
        bool exists = false;
        qint64 size = -1;
        QDateTime writtenAt;
        /// The kept versions, newest first.
        QList<Version> versions;
    };

    explicit SaveHistory(QString dataFolder);

    /// Every stored file that exists now or has versions kept: the documents first, then the
    /// profiles by name.
    QList<SavedFile> savedFiles() const;
    /// One of them by its file name; nothing when it neither exists nor has versions, or is no
    /// file the game saves.
    std::optional<SavedFile> savedFile(const QString& fileName) const;

    /// A version's whole text as stored (for a profile the game's own XML, unparsed); nothing,
    /// logged, when it cannot be read.
    std::optional<QString> readVersion(const QString& fileName, const QString& versionName) const;

    /// Puts the version back as the current file, through the same atomic, durable write and
    /// the same name rules as the game's saves; the content it replaces is kept in turn. A
    /// deleted profile comes back into the game's player list. False, logged, when nothing was
    /// written.
    bool restore(const QString& fileName, const QString& versionName);

    /// Where a kind stands in a list of saves: the high scores, the configuration, then the
    /// profiles.
    static int listOrder(Kind kind);

    /// What kind of stored file a file name names; nothing when the game saves no such file
    /// (for a profile, a player name the game's commands would refuse).
    static std::optional<Kind> kindOf(const QString& fileName);

private:
    /// A version's bytes as stored; nothing, logged with what was being done, when the file is
    /// none the game saves or the version cannot be read.
    std::optional<QByteArray> versionBytes(const QString& fileName, const QString& versionName,
                                           const char* doing) const;
    /// The file's entry: its versions and its current state.
    SavedFile describe(const QString& fileName, Kind kind) const;

    QString m_dataFolder;
};
