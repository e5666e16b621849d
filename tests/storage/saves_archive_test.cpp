// The saves in one archive and back, against real folders: a data folder exported and brought
// into a fresh one and back again, what the plan says of each save, the history that an import
// joins and can be undone from, and the hostile archives, each refused whole with nothing in
// the data folder changed.

#include "storage/file_handler.h"
#include "storage/game_documents.h"
#include "storage/profile_store.h"
#include "storage/save_history.h"
#include "storage/saves_archive.h"
#include "tests/storage/gtest_qt.h"
#include "tests/storage/temp_folder.h"

#include <QDateTime>
#include <archive.h>
#include <archive_entry.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <zlib.h>

namespace {

using Comparison = SavesArchive::Comparison;

const QString kTop = QString(SavesArchive::TopFolder) + u'/';
const QString kKept = kTop + QString(SavesArchive::KeptFolder) + u'/';
// A kept version's name as the history makes them.
const QString kVersion = QStringLiteral("20261213T225900.123Z-0001.xml");

// ---- Archives made by hand, byte by byte, to say what no well-behaved tool would -------------

/// One entry of a zip archive, and the lies it may tell.
struct ZipEntry
{
    QString name;
    QByteArray data;
    /// The Unix mode the entry's attributes carry: a link, a device, a folder.
    quint32 mode = S_IFREG | 0644;
    /// The uncompressed size it claims, when not its data's.
    qint64 claimedSize = -1;
    /// A checksum that is not its data's.
    bool wrongChecksum = false;
    /// General-purpose flags beyond the UTF-8 one: bit 0 says it is encrypted.
    quint16 flags = 0;
};

void put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

/// Raw deflate, as a zip holds it.
QByteArray deflated(const QByteArray& data)
{
    z_stream stream = {};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray zipOf(const QList<ZipEntry>& entries)
{
    QByteArray out;
    QByteArray directory;
    // Entries of the same data (the large ones) are compressed once.
    QMap<const char*, QByteArray> compressedOnce;
    for (const ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const bool folder = S_ISDIR(entry.mode);
        const bool compress = !folder && !entry.data.isEmpty();
        if (compress && !compressedOnce.contains(entry.data.constData()))
            compressedOnce.insert(entry.data.constData(), deflated(entry.data));
        const QByteArray stored =
            compress ? compressedOnce.value(entry.data.constData()) : entry.data;
        quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()),
                                    uInt(entry.data.size())));
        if (entry.wrongChecksum)
            crc ^= 0x5A5A5A5A;
        const quint32 size =
            quint32(entry.claimedSize >= 0 ? entry.claimedSize : entry.data.size());
        const quint16 flags = quint16(entry.flags | (1u << 11));
        const quint32 offset = quint32(out.size());
        const auto common = [&](QByteArray& header) {
            put16(header, 20);
            put16(header, flags);
            put16(header, compress ? 8 : 0);
            put16(header, 0);      // time
            put16(header, 0x5A21); // 2025-01-01
            put32(header, crc);
            put32(header, quint32(stored.size()));
            put32(header, size);
            put16(header, quint32(name.size()));
            put16(header, 0); // extra
        };
        put32(out, 0x04034B50);
        common(out);
        out.append(name);
        out.append(stored);

        put32(directory, 0x02014B50);
        put16(directory, 0x031E); // made by Unix, so that the mode counts
        common(directory);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, (entry.mode << 16) | (folder ? 0x10 : 0));
        put32(directory, offset);
        directory.append(name);
    }
    const quint32 directoryAt = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryAt);
    put16(out, 0);
    return out;
}

/// A tar archive by libarchive, which says links and devices as a tar does.
struct TarEntry
{
    QString name;
    QByteArray data;
    unsigned type = AE_IFREG;
    QString hardlink;
    QString symlink;
};

QByteArray tarOf(const QList<TarEntry>& entries)
{
    QByteArray out;
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                   archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_gzip(writer.get());
    const auto write = [](archive*, void* client, const void* buffer, size_t length) {
        static_cast<QByteArray*>(client)->append(static_cast<const char*>(buffer),
                                                 qsizetype(length));
        return la_ssize_t(length);
    };
    archive_write_open(writer.get(), &out, nullptr, write, nullptr);
    for (const TarEntry& wanted : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), wanted.name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), wanted.type);
        archive_entry_set_perm(entry.get(), 0644);
        if (!wanted.hardlink.isEmpty())
            archive_entry_set_hardlink_utf8(entry.get(), wanted.hardlink.toUtf8().constData());
        if (!wanted.symlink.isEmpty())
            archive_entry_set_symlink_utf8(entry.get(), wanted.symlink.toUtf8().constData());
        if (wanted.type == AE_IFCHR)
            archive_entry_set_rdev(entry.get(), makedev(1, 3));
        archive_entry_set_size(entry.get(), wanted.data.size());
        archive_write_header(writer.get(), entry.get());
        archive_write_data(writer.get(), wanted.data.constData(), size_t(wanted.data.size()));
    }
    archive_write_close(writer.get());
    return out;
}

/// A data folder two levels below a root, so that anything escaping it lands where the tests
/// see it, with the stores over it.
class SavesArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(m_root.makeFolder("a/here"));
        ASSERT_TRUE(m_root.makeFolder("a/there"));
    }

    QString here(const QString& name = QString()) const
    {
        return name.isEmpty() ? m_root.path("a/here") : m_root.path("a/here/" + name);
    }
    QString there(const QString& name = QString()) const
    {
        return name.isEmpty() ? m_root.path("a/there") : m_root.path("a/there/" + name);
    }

    /// A folder as a game leaves it: three players (one deleted, one with a name beyond
    /// ASCII), the high scores and the configuration, each saved a few times.
    static void play(const QString& folder)
    {
        ProfileStore profiles(folder);
        GameDocuments documents(folder);
        ASSERT_TRUE(profiles.CreatePlayer("Alice"));
        for (const char* level : {"<level n=\"1\"/>", "<level n=\"2\"/>", "<level n=\"3\"/>"})
            ASSERT_TRUE(profiles.SaveLevelData("Alice", level));
        ASSERT_TRUE(profiles.SaveLevelData(QString::fromUtf8("Zoë"), "<level n=\"7\"/>"));
        ASSERT_TRUE(profiles.SaveLevelData("dave", "<level n=\"9\"/>"));
        ASSERT_TRUE(profiles.DeletePlayer("DAVE"));
        ASSERT_TRUE(documents.SaveHighScores("<highscores>Ann 12</highscores>"));
        ASSERT_TRUE(documents.SaveHighScores("<highscores>Ann 15</highscores>"));
        ASSERT_TRUE(documents.WriteConfigData("volume=3"));
    }

    /// Every save and kept version of a folder, by file name: what moving the saves must carry.
    static QMap<QString, QByteArray> savesOf(const QString& folder)
    {
        QMap<QString, QByteArray> all;
        SaveHistory history(folder);
        for (const SaveHistory::SavedFile& file : history.savedFiles()) {
            if (file.exists) {
                QFile current(folder + u'/' + file.fileName);
                EXPECT_TRUE(current.open(QIODevice::ReadOnly));
                all.insert(file.fileName, current.readAll());
            }
            for (const SaveHistory::Version& version : file.versions)
                all.insert(file.fileName + u'/' + version.name,
                           history.readVersion(file.fileName, version.name).value_or("?").toUtf8());
        }
        return all;
    }

    QString archivePath() const { return m_root.path("saves.zip"); }

    TempFolder m_root;
};

// ---- Moving saves ------------------------------------------------------------------------------

TEST_F(SavesArchiveTest, AFolderGoesIntoAFreshOneWithItsHistoryAndComesBackAsTheSame)
{
    play(here());
    const SavesArchive::Exported exported = SavesArchive(here()).exportTo(archivePath());
    ASSERT_TRUE(exported.done) << exported.message.toStdString();
    EXPECT_EQ(exported.saves, 4);
    // Alice: the empty profile and two levels; Zoë none; dave his deleted one; hs.dat one.
    EXPECT_EQ(exported.versions, 5);
    EXPECT_TRUE(exported.leftOut.isEmpty()) << exported.leftOut.join(u'\n').toStdString();

    const SavesArchive::Contents contents = SavesArchive::readFile(archivePath());
    ASSERT_TRUE(contents.taken()) << contents.refusal.toStdString();
    const SavesArchive into(there());
    QStringList names;
    for (const SavesArchive::PlannedSave& row : into.plan(contents)) {
        names.append(row.fileName + u' ' + SavesArchive::comparisonText(row.comparison) + u' ' +
                     QString::number(row.newVersions));
        EXPECT_TRUE(row.changes);
    }
    EXPECT_EQ(names,
              (QStringList{"hs.dat new 1", "config.dat new 0", "Alice.xml new 3",
                           "dave.xml only kept versions 1", QString::fromUtf8("Zoë.xml new 0")}));

    QStringList all;
    for (const SavesArchive::ArchivedSave& save : contents.saves)
        all.append(save.fileName);
    const SavesArchive::Imported imported = into.bringIn(contents, all);
    EXPECT_EQ(imported.broughtIn, all);
    EXPECT_TRUE(imported.notBroughtIn.isEmpty());
    EXPECT_EQ(imported.versionsAdded, 5);
    EXPECT_EQ(savesOf(there()), savesOf(here()));
    EXPECT_EQ(ProfileStore(there()).LoadLevelData("ALICE"), QString("<level n=\"3\"/>\r\n"));

    // Back again: nothing to do.
    ASSERT_TRUE(SavesArchive(there()).exportTo(archivePath()).done);
    const SavesArchive::Contents back = SavesArchive::readFile(archivePath());
    ASSERT_TRUE(back.taken()) << back.refusal.toStdString();
    for (const SavesArchive::PlannedSave& row : SavesArchive(here()).plan(back)) {
        SCOPED_TRACE(row.fileName.toStdString());
        EXPECT_FALSE(row.changes);
        EXPECT_EQ(row.newVersions, 0);
    }
}

TEST_F(SavesArchiveTest, ASaveReplacedByAnImportIsKeptAndRestoreUndoesIt)
{
    ASSERT_TRUE(ProfileStore(there()).SaveLevelData("alice", "<level n=\"8\"/>"));
    ASSERT_TRUE(ProfileStore(here()).SaveLevelData("Alice", "<level n=\"2\"/>"));
    ASSERT_TRUE(SavesArchive(there()).exportTo(archivePath()).done);

    const SavesArchive::Contents contents = SavesArchive::readFile(archivePath());
    ASSERT_TRUE(contents.taken());
    const SavesArchive into(here());
    const QList<SavesArchive::PlannedSave> plan = into.plan(contents);
    ASSERT_EQ(plan.size(), 1);
    // One save, however its name is spelled, as the game's commands find it.
    EXPECT_EQ(plan[0].fileName, QString("alice.xml"));
    EXPECT_EQ(plan[0].hereName, QString("Alice.xml"));
    EXPECT_NE(plan[0].comparison, Comparison::Same);
    ASSERT_EQ(into.bringIn(contents, {"alice.xml"}).broughtIn, QStringList{"alice.xml"});

    EXPECT_EQ(m_root.entries("a/here"), (QStringList{".history", "Alice.xml"}));
    EXPECT_EQ(ProfileStore(here()).LoadLevelData("alice"), QString("<level n=\"8\"/>\r\n"));
    SaveHistory history(here());
    const SaveHistory::Version replaced = history.savedFile("Alice.xml")->versions.front();
    EXPECT_EQ(history.readVersion("Alice.xml", replaced.name), QString("<level n=\"2\"/>\r\n"));
    ASSERT_TRUE(history.restore("Alice.xml", replaced.name));
    EXPECT_EQ(ProfileStore(here()).LoadLevelData("alice"), QString("<level n=\"2\"/>\r\n"));
}

TEST_F(SavesArchiveTest, ThePlanTellsNewerOlderAndDifferentSavesByTheirTimes)
{
    GameDocuments mine(here());
    ASSERT_TRUE(mine.SaveHighScores("mine"));
    ASSERT_TRUE(mine.WriteConfigData("mine"));
    ASSERT_TRUE(ProfileStore(here()).SaveLevelData("same", "alike"));
    ASSERT_TRUE(ProfileStore(here()).SaveLevelData("close", "mine"));
    GameDocuments theirs(there());
    ASSERT_TRUE(theirs.SaveHighScores("theirs"));
    ASSERT_TRUE(theirs.WriteConfigData("theirs"));
    ASSERT_TRUE(ProfileStore(there()).SaveLevelData("same", "alike"));
    ASSERT_TRUE(ProfileStore(there()).SaveLevelData("close", "theirs"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(m_root.setWriteTime("a/there/hs.dat", now - 3600));     // theirs older
    ASSERT_TRUE(m_root.setWriteTime("a/there/config.dat", now + 3600)); // theirs newer
    ASSERT_TRUE(m_root.setWriteTime("a/there/close.xml", now));
    ASSERT_TRUE(m_root.setWriteTime("a/here/close.xml", now, 500'000'000));
    ASSERT_TRUE(SavesArchive(there()).exportTo(archivePath()).done);

    QStringList rows;
    for (const SavesArchive::PlannedSave& row :
         SavesArchive(here()).plan(SavesArchive::readFile(archivePath())))
        rows.append(row.fileName + u' ' + SavesArchive::comparisonText(row.comparison) +
                    (row.changes ? " changes" : ""));
    EXPECT_EQ(rows, (QStringList{"hs.dat older changes", "config.dat newer changes",
                                 "close.xml differs changes", "same.xml the same"}));
}

TEST_F(SavesArchiveTest, KeptVersionsJoinTheHistoryWithinItsLimits)
{
    // Here: 15 versions kept now. There: 20 older ones. Together the newest 20 stay.
    ProfileStore mine(here());
    for (int i = 0; i <= 15; ++i)
        ASSERT_TRUE(mine.SaveLevelData("amy", QString("here %1").arg(i)));
    QList<ZipEntry> entries{{kTop + "amy.xml", "there"}};
    for (int i = 0; i < 20; ++i)
        entries.append(
            {kKept +
                 QString("amy.xml/201001%1T000000.000Z-0001.xml").arg(i + 1, 2, 10, QChar(u'0')),
             QByteArray("there ") + QByteArray::number(i)});
    const SavesArchive::Contents contents = SavesArchive::read(zipOf(entries));
    ASSERT_TRUE(contents.taken()) << contents.refusal.toStdString();
    const SavesArchive::Imported imported = SavesArchive(here()).bringIn(contents, {"amy.xml"});
    EXPECT_EQ(imported.broughtIn, QStringList{"amy.xml"});

    const SaveHistory::SavedFile amy = *SaveHistory(here()).savedFile("amy.xml");
    ASSERT_EQ(amy.versions.size(), SaveHistory::MaxVersions);
    // The one the import replaced, the 15 kept here, then the newest 4 that came: five fitted
    // when they came, and the replaced save took the place of the oldest of them.
    EXPECT_EQ(SaveHistory(here()).readVersion("amy.xml", amy.versions[0].name),
              QString("here 15\r\n"));
    EXPECT_EQ(SaveHistory(here()).readVersion("amy.xml", amy.versions[16].name),
              QString("there 19"));
    EXPECT_EQ(SaveHistory(here()).readVersion("amy.xml", amy.versions[19].name),
              QString("there 16"));
    EXPECT_EQ(imported.versionsAdded, 5);
}

// ---- Hostile archives --------------------------------------------------------------------------

struct HostileCase
{
    std::string label;
    std::function<QByteArray()> archive;
    /// What the refusal says.
    QString says;
};

void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.label;
}

/// A save that differs from the one here and comes first, so that an import that wrote as it
/// read would have changed the folder before it met what follows.
ZipEntry firstGood()
{
    return {kTop + "hs.dat", "<highscores>from the archive</highscores>"};
}

QByteArray zipAfterAGoodSave(QList<ZipEntry> entries)
{
    entries.prepend(firstGood());
    return zipOf(entries);
}

QByteArray exportedArchive()
{
    TempFolder folder;
    GameDocuments(folder.path()).SaveHighScores(QString(4000, u'h'));
    ProfileStore(folder.path()).SaveLevelData("Alice", QString(4000, u'a'));
    const QString path = folder.path("saves.zip");
    SavesArchive(folder.path()).exportTo(path);
    return folder.readBytes("saves.zip");
}

const QByteArray kLargeText(60 * 1024 * 1024, 'a');

const HostileCase kHostile[] = {
    {"NameClimbsOut",
     [] {
         return zipAfterAGoodSave({{kTop + "../../evil.xml", "x"}});
     },
     "climbs out of its folder"},
    {"NameClimbsOutByBackslashes",
     [] {
         return zipAfterAGoodSave({{kTop + "..\\..\\evil.xml", "x"}});
     },
     "climbs out of its folder"},
    {"AbsoluteName",
     [] {
         return zipAfterAGoodSave({{"/tmp/" + kTop + "hs.dat", "x"}});
     },
     "absolute name"},
    {"AbsoluteWindowsName",
     [] {
         return zipAfterAGoodSave({{"C:/" + kTop + "hs.dat", "x"}});
     },
     "absolute name"},
    {"SymbolicLinkInAZip",
     [] {
         return zipAfterAGoodSave({{kTop + "Alice.xml", "../../outside", S_IFLNK | 0777}});
     },
     "is a link"},
    {"SymbolicLinkInATar",
     [] {
         return tarOf({{kTop + "hs.dat", "x", AE_IFREG, {}, {}},
                       {kTop + "Alice.xml", {}, AE_IFLNK, {}, "/etc/passwd"}});
     },
     "is a link"},
    {"HardLinkInATar",
     [] {
         return tarOf({{kTop + "hs.dat", "x", AE_IFREG, {}, {}},
                       {kTop + "Alice.xml", {}, AE_IFREG, "/etc/passwd", {}}});
     },
     "is a link"},
    {"DeviceWhereASaveShouldBe",
     [] {
         return tarOf({{kTop + "hs.dat", "x", AE_IFREG, {}, {}},
                       {kTop + "config.dat", {}, AE_IFCHR, {}, {}}});
     },
     "is a device, a pipe or a socket"},
    {"FolderWhereASaveShouldBe",
     [] {
         return zipAfterAGoodSave({{kTop + "config.dat/", {}, S_IFDIR | 0755}});
     },
     "is a folder where a save should be"},
    {"FolderWhereAVersionShouldBe",
     [] {
         return zipAfterAGoodSave({{kKept + "Alice.xml/" + kVersion + "/", {}, S_IFDIR | 0755}});
     },
     "is a folder where a kept version should be"},
    {"FileWhereAFolderShouldBe",
     [] {
         return zipAfterAGoodSave({{kTop + QString(SavesArchive::KeptFolder), "x"}});
     },
     "is a file where a folder should be"},
    {"HiddenName",
     [] {
         return zipAfterAGoodSave({{kTop + ".hidden.xml", "x"}});
     },
     "is no player's profile: a leading dot"},
    {"NameWithTheCommandsSeparator",
     [] {
         return zipAfterAGoodSave({{kTop + "a|b.xml", "x"}});
     },
     "is no player's profile: the name holds \"|\""},
    {"FileThatIsNoSave",
     [] {
         return zipAfterAGoodSave({{kTop + "notes.txt", "x"}});
     },
     "is none of the game's saves"},
    {"VersionWithAForeignName",
     [] {
         return zipAfterAGoodSave({{kKept + "Alice.xml/yesterday.xml", "x"}});
     },
     "is not named as a kept version"},
    {"EntryOutsideTheSavesFolder",
     [] {
         return zipAfterAGoodSave({{"Other/Alice.xml", "x"}});
     },
     "lies outside the folder"},
    {"TheSameSaveTwice",
     [] {
         return zipAfterAGoodSave({{kTop + "alice.xml", "1"}, {kTop + "ALICE.xml", "2"}});
     },
     "twice"},
    {"Encrypted",
     [] {
         return zipAfterAGoodSave({{kTop + "Alice.xml", "x", S_IFREG | 0644, -1, false, 1}});
     },
     "encrypted"},
    {"NotAnArchive", [] { return QByteArray("<level n=\"1\"/>\r\n"); }, "no zip or tar archive"},
    {"Truncated",
     [] {
         const QByteArray whole = exportedArchive();
         return whole.left(whole.size() / 2);
     },
     "damaged or cut short"},
    {"WrongChecksum",
     [] {
         return zipAfterAGoodSave({{kTop + "Alice.xml", "<level/>", S_IFREG | 0644, -1, true}});
     },
     "damaged or cut short"},
    {"UnpacksFarLargerThanItClaims",
     [] {
         return zipAfterAGoodSave(
             {{kTop + "Alice.xml", QByteArray(1024 * 1024, 'a'), S_IFREG | 0644, 16}});
     },
     "unpacks to more than the 16 bytes it claims"},
    {"EntryLargerThanTheStorageKeeps",
     [] {
         return zipAfterAGoodSave(
             {{kTop + "Alice.xml", QByteArray(), S_IFREG | 0644, SavesArchive::MaxEntryBytes + 1}});
     },
     "more than the storage keeps in a file"},
    {"MoreBytesThanADataFolderHolds",
     [] {
         QList<ZipEntry> entries;
         for (int i = 0; i < 5; ++i)
             entries.append({kTop + QString("p%1.xml").arg(i), kLargeText});
         return zipAfterAGoodSave(entries);
     },
     "more than 256 MiB, more than a data folder holds"},
    {"MoreEntriesThanADataFolderHolds",
     [] {
         return zipAfterAGoodSave(
             QList<ZipEntry>(SavesArchive::MaxEntries, {kTop, {}, S_IFDIR | 0755}));
     },
     "more than 22002 entries"},
    {"MoreSavesThanADataFolderHolds",
     [] {
         QList<ZipEntry> entries;
         for (int i = 0; i < SavesArchive::MaxSaves; ++i)
             entries.append({kTop + QString("p%1.xml").arg(i), "x"});
         return zipAfterAGoodSave(entries);
     },
     "more than 1000 saves"},
    {"MoreVersionsThanTheHistoryKeeps",
     [] {
         QList<ZipEntry> entries;
         for (int i = 0; i <= SaveHistory::MaxVersions; ++i)
             entries.append(
                 {kKept +
                      QString("Alice.xml/20100101T0000%1.000Z-0001.xml").arg(i, 2, 10, QChar(u'0')),
                  "x"});
         return zipAfterAGoodSave(entries);
     },
     "more than 20 kept versions of Alice.xml"},
    {"ProfileWithNul",
     [] {
         return zipAfterAGoodSave({{kTop + "Alice.xml", QByteArray("<level\0/>", 9)}});
     },
     "holds a NUL byte"},
    {"ProfileOfControlCharacters",
     [] {
         return zipAfterAGoodSave({{kTop + "Alice.xml", "\x01\x02\x03\x7f"}});
     },
     "holds control characters"},
    {"ProfileNeitherUtf8NorWindows1252",
     [] {
         return zipAfterAGoodSave({{kTop + "Alice.xml", "caf\xc3\x28\x81"}});
     },
     "neither UTF-8 nor Windows-1252"},
    {"VersionThatIsNoText",
     [] {
         return zipAfterAGoodSave(
             {{kKept + "hs.dat/" + kVersion.chopped(4) + ".dat", QByteArray("\0\0\0", 3)}});
     },
     "holds a NUL byte"},
    {"NoSavesAtAll",
     [] {
         return zipOf({{kTop, {}, S_IFDIR | 0755}});
     },
     "holds no saves"},
};

class HostileArchiveTest : public SavesArchiveTest,
                           public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileArchiveTest, IsRefusedWithItsReasonAndChangesNothing)
{
    // A folder with saves and a history, which an import would change.
    ProfileStore profiles(here());
    ASSERT_TRUE(profiles.SaveLevelData("Alice", "<level n=\"1\"/>"));
    ASSERT_TRUE(profiles.SaveLevelData("Alice", "<level n=\"2\"/>"));
    ASSERT_TRUE(GameDocuments(here()).SaveHighScores("<highscores>here</highscores>"));
    const QMap<QString, QByteArray> before = m_root.snapshot();

    ASSERT_TRUE(m_root.writeBytes("hostile.zip", GetParam().archive()));
    const SavesArchive::Contents contents = SavesArchive::readFile(m_root.path("hostile.zip"));
    EXPECT_FALSE(contents.taken());
    EXPECT_TRUE(contents.refusal.contains(GetParam().says)) << contents.refusal.toStdString();
    // What a player reads, in the test's report.
    RecordProperty("refusal", contents.refusal.toStdString());
    EXPECT_TRUE(contents.saves.isEmpty());
    const SavesArchive::Imported imported =
        SavesArchive(here()).bringIn(contents, {"hs.dat", "Alice.xml", "config.dat"});
    EXPECT_TRUE(imported.broughtIn.isEmpty());

    QMap<QString, QByteArray> after = m_root.snapshot();
    after.remove("hostile.zip");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileArchiveTest, ::testing::ValuesIn(kHostile), ByLabel());

} // namespace
