#pragma once

#include "storage/save_history.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// The saves of a data folder in one zip archive, for another computer or a copy to keep, and
/// back again. QtCore and libarchive only.
///
/// An archive holds the profiles, hs.dat and config.dat, each at the top of one folder, and the
/// versions the history kept of each below it, by the history's own names:
///
///     Quillmoor saves/Alice.xml
///     Quillmoor saves/hs.dat
///     Quillmoor saves/Kept versions/Alice.xml/20261213T225900.123Z-0001.xml
///
/// An archive to bring in is outside input: it is read whole, into memory, and checked entry by
/// entry before anything is written, and refused as a whole, with the first reason found, when
/// any entry is not a save of the game as the storage would keep it.
class SavesArchive
{
public:
    /// The folder every entry lies in (the game's title and "saves"), and the one below it for
    /// the kept versions.
    static constexpr QLatin1StringView TopFolder{"Quillmoor saves"};
    static constexpr QLatin1StringView KeptFolder{"Kept versions"};

    /// What a data folder can hold, which an archive may not exceed. A file is at most what the
    /// storage reads back (FileHandler::MaxDocumentBytes); a save has at most the history's
    /// MaxVersions kept versions. The game puts no bound on its players; MaxSaves is one far
    /// beyond a family's, which no list of players on the game's screen would show. The whole
    /// is read into memory before the first write, so it is held to a few of the largest
    /// documents: the game's own saves are a few kilobytes each.
    static const int MaxSaves;
    /// Each save's file, its versions and its folder of versions, and the two folders above.
    static const int MaxEntries;
    static const qint64 MaxEntryBytes;
    static const qint64 MaxTotalBytes;

    struct ArchivedVersion
    {
        /// Its name in the history ("20261213T225900.123Z-0001.xml").
        QString name;
        QByteArray bytes;
    };

    struct ArchivedSave
    {
        /// As the archive spells it: "Alice.xml", "hs.dat", "config.dat".
        QString fileName;
        SaveHistory::Kind kind = SaveHistory::Kind::Profile;
        /// The save itself; nothing when the archive holds only its kept versions (a profile
        /// deleted before the export).
        std::optional<QByteArray> current;
        /// When the game wrote it, as the archive says, UTC; invalid when it does not say.
        QDateTime writtenAt;
        /// Newest first.
        QList<ArchivedVersion> versions;
    };

    /// An archive as read: its saves (the documents first, then the profiles by name), or why
    /// it was refused.
    struct Contents
    {
        QList<ArchivedSave> saves;
        /// Empty when the archive was taken.
        QString refusal;
        bool taken() const { return refusal.isEmpty(); }
    };

    /// Reads and checks a whole archive (zip, or tar, plain or gzipped); never throws, whatever
    /// the bytes.
    static Contents read(QByteArrayView archive);
    /// The same from a file, which is refused when it cannot be read or is larger than
    /// MaxTotalBytes.
    static Contents readFile(const QString& path);

    /// An archived save beside the one here.
    enum class Comparison
    {
        /// Not here (or only its kept versions are).
        New,
        Same,
        /// Both differ; the archive's was written later, or earlier, by more than the two
        /// seconds an archive's times are rounded to.
        Newer,
        Older,
        /// Both differ and their times tell nothing.
        Differs,
        /// The archive holds only its kept versions.
        OnlyKept,
    };

    struct PlannedSave
    {
        /// The archive's spelling, which bringIn() takes.
        QString fileName;
        /// The spelling of the same save here (names match regardless of letter case), or the
        /// archive's when there is none.
        QString hereName;
        SaveHistory::Kind kind = SaveHistory::Kind::Profile;
        Comparison comparison = Comparison::New;
        /// -1 when absent.
        qint64 archiveSize = -1;
        QDateTime archiveWrittenAt;
        qint64 hereSize = -1;
        QDateTime hereWrittenAt;
        /// Kept versions of the archive that the history here does not hold yet.
        int newVersions = 0;
        /// Whether bringing it in changes anything; what a player is offered first.
        bool changes = false;
    };

    /// What bringing the saves in was, or would be.
    struct Imported
    {
        /// The archive's file names.
        QStringList broughtIn;
        /// Each with why, for a person.
        QStringList notBroughtIn;
        int versionsAdded = 0;
    };

    struct Exported
    {
        bool done = false;
        /// For a person: what was written, or why nothing was.
        QString message;
        int saves = 0;
        int versions = 0;
        /// Saves or versions left out, each with why (one that could not be read, or that an
        /// import would refuse).
        QStringList leftOut;
    };

    explicit SavesArchive(QString dataFolder);

    /// Writes every save of the data folder and its kept versions into a zip at archivePath,
    /// replacing the file there only once the archive is whole.
    Exported exportTo(const QString& archivePath) const;

    /// Each save of the archive beside what is here, in the archive's order.
    QList<PlannedSave> plan(const Contents& contents) const;

    /// Brings the chosen saves in (by the archive's file names): each save's kept versions
    /// join its history here (see FileHistory::addVersions), then the save itself is written
    /// through the same atomic write and name rules as the game's saves, the one it replaces
    /// kept in the history, so that Restore takes it back. A save the same as here is not
    /// written again.
    Imported bringIn(const Contents& contents, const QStringList& chosen) const;

    /// The comparison in a few words: "new", "the same", "newer", "older", "differs", "only
    /// kept versions".
    static QString comparisonText(Comparison comparison);

    /// Why bytes are no text as the storage keeps it, or empty: valid UTF-8, or the
    /// Windows-1252 the game's older host wrote, without NUL or other control characters than
    /// tab, line feed and carriage return.
    static QString textRefusal(QByteArrayView bytes);

private:
    QString m_dataFolder;
};
