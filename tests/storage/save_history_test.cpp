// The history of the saves as the game's commands make it and as a window reads it back and
// restores from it, against a real folder: what each change keeps, the bounds, the way back
// through the game's own name rules, and a history that is damaged or hostile, none of which
// may reach the game or stop a save.

#include "storage/file_handler.h"
#include "storage/game_documents.h"
#include "storage/profile_store.h"
#include "storage/save_history.h"
#include "tests/storage/gtest_qt.h"
#include "tests/storage/log_capture.h"
#include "tests/storage/temp_folder.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path)
{
    // The path in the file system's own encoding, for the POSIX calls used here, which take bytes.
    return QFile::encodeName(path);
}

/// Names the kinds of stored file for the tables.
const char* kindLabel(SaveHistory::Kind kind)
{
    switch (kind) {
    case SaveHistory::Kind::Profile:
        return "Profile";
    case SaveHistory::Kind::HighScores:
        return "HighScores";
    case SaveHistory::Kind::ConfigData:
        return "ConfigData";
    }
    // Reached only for a value that is none of the three kinds.
    return "";
}

/// A data folder two levels below a root, so that anything escaping it lands where the tests
/// see it, with a folder outside it for links to lead to.
class SaveHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(m_root.makeFolder("a/save"));
        ASSERT_TRUE(m_root.makeFolder("outside"));
        // Bait outside the data folder: links lead to it, and tests check its bytes stay as
        // written.
        ASSERT_TRUE(m_root.writeBytes("outside/secret.xml", "not for the game\r\n"));
    }

    QString save(const QString& name = QString()) const
    {
        // An empty name gives the data folder itself, which the three stores below are built on.
        return name.isEmpty() ? m_root.path("a/save") : m_root.path("a/save/" + name);
    }

    /// The file's entry as the window sees it; fails the test when there is none.
    SaveHistory::SavedFile entryOf(const QString& fileName) const
    {
        const std::optional<SaveHistory::SavedFile> file = m_history.savedFile(fileName);
        EXPECT_TRUE(file) << fileName.toStdString();
        // A missing entry gives an empty SavedFile, so callers go on with no versions while the
        // failure is recorded.
        return file.value_or(SaveHistory::SavedFile{});
    }

    /// The texts of the file's versions, newest first, a deleted file's last one marked.
    QStringList versionTexts(const QString& fileName) const
    {
        QStringList texts;
        for (const SaveHistory::Version& version : entryOf(fileName).versions) {
            const std::optional<QString> text = m_history.readVersion(fileName, version.name);
            EXPECT_TRUE(text) << version.name.toStdString();
            // A version that cannot be read shows as <unread>, so it fails the comparison visibly
            // instead of dropping out.
            texts.append(text.value_or("<unread>") + (version.deleted ? " (deleted)" : ""));
        }
        return texts;
    }

    QString versionName(const QString& fileName, int index) const
    {
        // Versions come newest first, so index 0 is the newest kept version.
        const QList<SaveHistory::Version> versions = entryOf(fileName).versions;
        // An index past the end gives an empty name.
        return index < versions.size() ? versions[index].name : QString();
    }

    TempFolder m_root;
    // All three stores work on the same data folder: the profiles and documents write it, and
    // m_history reads it back.
    ProfileStore m_profiles{save()};
    GameDocuments m_documents{save()};
    SaveHistory m_history{save()};
    // Collects the warnings the tests read through warnings() and warned().
    LogCapture m_log;
};

// ---- What the game's changes keep -------------------------------------------------------------

TEST_F(SaveHistoryTest, AProfileSavedThreeTimesThenDeletedListsEachEarlierVersionAndTheDeletedOne)
{
    // Widened by a second each way, so the check only asks that each version was kept during this
    // run.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Create makes an empty Alice.xml; each save then keeps the content it replaces, and the
    // delete keeps the last one.
    ASSERT_TRUE(m_profiles.CreatePlayer("Alice"));
    for (const char* level : {"<level n=\"1\"/>", "<level n=\"2\"/>", "<level n=\"3\"/>"})
        ASSERT_TRUE(m_profiles.SaveLevelData("Alice", level));
    // Deleted in capitals, yet the entry keeps the file's own spelling, Alice.
    ASSERT_TRUE(m_profiles.DeletePlayer("ALICE"));

    EXPECT_EQ(m_profiles.GetPlayerList(), QString());
    EXPECT_EQ(m_profiles.LoadLevelData("Alice"), QString());
    const SaveHistory::SavedFile alice = entryOf("Alice.xml");
    EXPECT_FALSE(alice.exists);
    EXPECT_EQ(alice.kind, SaveHistory::Kind::Profile);
    EXPECT_EQ(alice.playerName, QString("Alice"));
    EXPECT_EQ(versionTexts("Alice.xml"),
              (QStringList{"<level n=\"3\"/>\r\n (deleted)", "<level n=\"2\"/>\r\n",
                           "<level n=\"1\"/>\r\n", ""}));
    // The third save's version, the one before it, the first, and the empty profile created.
    ASSERT_EQ(alice.versions.size(), 4);
    // The level text is 14 characters, plus the stored line end: 16 bytes.
    EXPECT_EQ(alice.versions[0].size, 16);
    const QDateTime end = QDateTime::currentDateTimeUtc().addSecs(1);
    for (qsizetype i = 0; i < alice.versions.size(); ++i) {
        const SaveHistory::Version& version = alice.versions[i];
        SCOPED_TRACE(version.name.toStdString());
        // Only the newest version, the one the delete kept, is marked deleted.
        EXPECT_EQ(version.deleted, i == 0);
        EXPECT_TRUE(version.keptAt >= start && version.keptAt <= end);
        // Kept times are given in UTC.
        EXPECT_EQ(version.keptAt.offsetFromUtc(), 0);
        EXPECT_TRUE(version.writtenAt.isValid() && version.writtenAt <= version.keptAt);
        if (i > 0) {
            EXPECT_LT(version.name, alice.versions[i - 1].name) << "names sort by time";
        }
    }
    EXPECT_EQ(alice.versions.back().size, 0);
    // Only Alice.xml is listed, as the folder holds no other file of the game.
    EXPECT_EQ(m_history.savedFiles().size(), 1);
}

TEST_F(SaveHistoryTest, AnExistingFileIsListedWithItsSizeAndTimeBesideItsVersions)
{
    ASSERT_TRUE(m_profiles.SaveLevelData("bob", "one"));
    ASSERT_TRUE(m_profiles.SaveLevelData("bob", "two"));
    ASSERT_TRUE(m_profiles.SaveLevelData("bob", "three"));
    // Three saves keep two versions; the current content is the file itself, not a version.
    EXPECT_EQ(versionTexts("bob.xml"), (QStringList{"two\r\n", "one\r\n"}));
    const SaveHistory::SavedFile bob = entryOf("bob.xml");
    EXPECT_TRUE(bob.exists);
    // "three" plus \r\n is 7 bytes.
    EXPECT_EQ(bob.size, 7);
    EXPECT_TRUE(bob.writtenAt.isValid());
}

TEST_F(SaveHistoryTest, RestoreBringsTheChosenContentBackAndKeepsTheOneItReplaces)
{
    for (const char* level : {"first", "second", "third"})
        ASSERT_TRUE(m_profiles.SaveLevelData("alice", level));
    // Index 1 is the older of the two versions, the one holding first.
    const QString first = versionName("alice.xml", 1);
    ASSERT_EQ(versionTexts("alice.xml"), (QStringList{"second\r\n", "first\r\n"}));

    // Restoring keeps the content it replaces, third, as a new version, and the restored version
    // stays in the list.
    ASSERT_TRUE(m_history.restore("alice.xml", first));
    EXPECT_EQ(m_profiles.LoadLevelData("ALICE"), QString("first\r\n"));
    EXPECT_EQ(versionTexts("alice.xml"), (QStringList{"third\r\n", "second\r\n", "first\r\n"}));
    // A restore that succeeds logs nothing.
    EXPECT_TRUE(m_log.warnings().isEmpty()) << m_log.warnings().join(u'\n').toStdString();

    // A deleted profile comes back into the game's list.
    ASSERT_TRUE(m_profiles.DeletePlayer("alice"));
    EXPECT_EQ(m_profiles.GetPlayerList(), QString());
    // The delete kept first, the content restored above, as the newest version.
    const SaveHistory::Version deleted = entryOf("alice.xml").versions.front();
    ASSERT_TRUE(deleted.deleted);
    ASSERT_TRUE(m_history.restore("alice.xml", deleted.name));
    EXPECT_EQ(m_profiles.GetPlayerList(), QString("ALICE"));
    EXPECT_EQ(m_profiles.LoadLevelData("alice"), QString("first\r\n"));
    // Only alice.xml comes back, with no second file under another spelling.
    EXPECT_EQ(m_root.entries("a/save"), (QStringList{".history", "alice.xml"}));
}

struct DocumentCase
{
    const char* label;
    SaveHistory::Kind kind;
};

class DocumentRestoreTest : public SaveHistoryTest,
                            public ::testing::WithParamInterface<DocumentCase>
{
};

TEST_P(DocumentRestoreTest, PutsTheVersionBackByteForByte)
{
    const bool scores = GetParam().kind == SaveHistory::Kind::HighScores;
    const QString fileName = scores ? "hs.dat" : "config.dat";
    // Written by the game's older Windows host, in Windows-1252: it goes back as it was.
    const QByteArray old("Caf\xE9 \x80 older content\r\n");
    // Written straight to disk, not through the game documents, as the older host would leave it.
    ASSERT_TRUE(m_root.writeBytes("a/save/" + fileName, old));
    // The game's write keeps those old bytes as the one version.
    ASSERT_TRUE(scores ? m_documents.SaveHighScores("newer content")
                       : m_documents.WriteConfigData("newer content"));
    const SaveHistory::SavedFile file = entryOf(fileName);
    EXPECT_EQ(file.kind, GetParam().kind);
    ASSERT_EQ(file.versions.size(), 1);
    // readVersion decodes the version for the window, so the old bytes come through as text.
    EXPECT_EQ(m_history.readVersion(fileName, file.versions[0].name),
              std::optional<QString>("Café € older content\r\n"));

    ASSERT_TRUE(m_history.restore(fileName, file.versions[0].name));
    // Restore writes the version's bytes back unchanged, not re-encoded as UTF-8.
    EXPECT_EQ(m_root.readBytes("a/save/" + fileName), old);
    EXPECT_EQ(scores ? m_documents.ReadHighScores() : m_documents.ReadConfigData(),
              QString("Café € older content\r\n"));
    // The newer content the restore replaced is kept as well.
    EXPECT_EQ(versionTexts(fileName),
              (QStringList{"newer content\r\n", "Café € older content\r\n"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DocumentRestoreTest,
    ::testing::Values(DocumentCase{"HighScores", SaveHistory::Kind::HighScores},
                      DocumentCase{"ConfigData", SaveHistory::Kind::ConfigData}),
    ByLabel());

TEST_F(SaveHistoryTest, TheWindowListsTheDocumentsFirstThenTheProfilesByName)
{
    ASSERT_TRUE(m_profiles.SaveLevelData("carol", "c"));
    ASSERT_TRUE(m_profiles.SaveLevelData("Bob", "b"));
    // Bob's second save gives it one version; carol, saved once, has none.
    ASSERT_TRUE(m_profiles.SaveLevelData("Bob", "b2"));
    ASSERT_TRUE(m_profiles.SaveLevelData("dave", "d"));
    // dave is deleted, so it is listed as gone with the version its delete kept.
    ASSERT_TRUE(m_profiles.DeletePlayer("dave"));
    ASSERT_TRUE(m_documents.WriteConfigData("config"));
    ASSERT_TRUE(m_documents.SaveHighScores("scores, long enough"));
    // Another program's files are none of the window's business.
    ASSERT_TRUE(m_root.writeBytes("a/save/notes.txt", "notes"));
    ASSERT_TRUE(m_root.writeBytes("a/save/.hidden.xml", "hidden"));

    QStringList listed;
    for (const SaveHistory::SavedFile& file : m_history.savedFiles())
        listed.append(QStringList{file.fileName, kindLabel(file.kind),
                                  file.exists ? "exists" : "gone",
                                  QString::number(file.versions.size())}
                          .join(u' '));
    // High scores come before configuration, then the profiles by name; the written documents have
    // no versions since each was written once.
    EXPECT_EQ(listed, (QStringList{"hs.dat HighScores exists 0", "config.dat ConfigData exists 0",
                                   "Bob.xml Profile exists 1", "carol.xml Profile exists 0",
                                   "dave.xml Profile gone 1"}));
    // A name that is not the game's and one that was never saved both give no entry.
    EXPECT_FALSE(m_history.savedFile("notes.txt"));
    EXPECT_FALSE(m_history.savedFile("nobody.xml"));
}

// ---- Bounds ---------------------------------------------------------------------------------

struct StormCase
{
    const char* label;
    std::vector<qsizetype> sizes; // of the saves, one after the other
    // How many versions the history keeps after the last save.
    int expectedVersions;
};

class SaveStormTest : public SaveHistoryTest, public ::testing::WithParamInterface<StormCase>
{
};

TEST_P(SaveStormTest, BoundsHoldAfterAStormOfSaves)
{
    const StormCase& c = GetParam();
    for (qsizetype i = 0; i < qsizetype(c.sizes.size()); ++i) {
        // Each level starts with its index, so a version's text tells which save it was, and is
        // padded with x up to the wanted size.
        QString level = QStringLiteral("save %1;").arg(i);
        level += QString(qMax<qsizetype>(0, c.sizes[std::size_t(i)] - level.size()), u'x');
        ASSERT_TRUE(m_profiles.SaveLevelData("storm", level));
    }
    const SaveHistory::SavedFile storm = entryOf("storm.xml");
    ASSERT_EQ(storm.versions.size(), c.expectedVersions);
    qint64 bytes = 0;
    for (const SaveHistory::Version& version : storm.versions)
        bytes += version.size;
    EXPECT_LE(storm.versions.size(), SaveHistory::MaxVersions);
    // The byte bound may be passed only when a single version is left.
    EXPECT_TRUE(storm.versions.size() == 1 || bytes <= SaveHistory::MaxBytes) << bytes;
    // The newest go back to the save before the last, one by one.
    const qsizetype last = qsizetype(c.sizes.size()) - 1;
    // The current file is the last save and not a version: with 40 saves last is 39, so
    // versions[0] holds save 38 and versions[19] save 19.
    for (qsizetype i = 0; i < storm.versions.size(); ++i) {
        const std::optional<QString> text =
            m_history.readVersion("storm.xml", storm.versions[i].name);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->startsWith(QStringLiteral("save %1;").arg(last - 1 - i)))
            << text->left(20).toStdString();
    }
    // Pruning to the bounds logs nothing.
    EXPECT_TRUE(m_log.warnings().isEmpty()) << m_log.warnings().join(u'\n').toStdString();
}

// Each large level is 716,800 characters plus a 2-byte line end: five make 3,584,010 bytes and a
// sixth would make 4,300,812. In the last case neither save 0 nor the large save 1 is left; the
// two kept are saves 3 and 2.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveStormTest,
    ::testing::Values(StormCase{"ManySmallSavesKeepTwenty", std::vector<qsizetype>(40, 100), 20},
                      // 700 KiB and a line end each: five fit in 4 MiB.
                      StormCase{"LargeSavesKeepFourMiB", std::vector<qsizetype>(12, 700 * 1024), 5},
                      // The newest stays whatever its size, and goes once a newer one comes.
                      StormCase{"ASaveAboveTheBoundStaysAlone", {100, 5 * 1024 * 1024, 100}, 1},
                      StormCase{"ASaveAboveTheBoundGoesWhenNotTheNewest",
                                {100, 5 * 1024 * 1024, 100, 100, 100},
                                2}),
    ByLabel());

// ---- Out of the game's sight ------------------------------------------------------------------

TEST_F(SaveHistoryTest, NothingOfTheHistoryReachesTheGame)
{
    for (const char* level : {"1", "2", "3"})
        ASSERT_TRUE(m_profiles.SaveLevelData("alice", level));
    ASSERT_TRUE(m_profiles.SaveLevelData("bob", "b"));
    ASSERT_TRUE(m_profiles.DeletePlayer("bob"));
    ASSERT_TRUE(m_documents.SaveHighScores("scores table one"));
    ASSERT_TRUE(m_documents.SaveHighScores("scores table two"));
    // What another program might leave there, named like the game's files.
    ASSERT_TRUE(m_root.writeBytes("a/save/.history/stray.xml", "stray"));
    // A file nested one level deeper, inside alice's version folder.
    ASSERT_TRUE(m_root.writeBytes("a/save/.history/alice.xml/alice.xml", "nested"));
    // The newest version's name, used below to build names that point into the history.
    const QString version = versionName("alice.xml", 0);
    ASSERT_FALSE(version.isEmpty());

    EXPECT_EQ(m_profiles.GetPlayerList(), QString("ALICE"));
    const auto before = m_root.snapshot();
    // Names the game might pass that lead into the history: the folder itself, a path to a
    // version, a path out and back in, a version's name without its extension, and the deleted
    // bob, whose content now lives only in the history.
    const QString names[] = {
        ".history",
        ".history/alice.xml/" + version.chopped(4),
        "../save/.history/alice",
        version.chopped(4),
        "bob",
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(m_profiles.LoadLevelData(name), QString());
        EXPECT_FALSE(m_profiles.DeletePlayer(name));
    }
    // Nothing was changed or removed anywhere under the root.
    EXPECT_EQ(m_root.snapshot(), before);
    EXPECT_EQ(m_profiles.GetPlayerList(), QString("ALICE"));
    // The current high scores are read, not a kept version.
    EXPECT_EQ(m_documents.ReadHighScores(), QString("scores table two\r\n"));
}

struct RefusedRestoreCase
{
    const char* label;
    QString fileName;
    QString version; // "<alice>": alice's newest version; "<scores>": that of hs.dat
};

class RefusedRestoreTest : public SaveHistoryTest,
                           public ::testing::WithParamInterface<RefusedRestoreCase>
{
};

TEST_P(RefusedRestoreTest, LogsWhyAndTouchesNothing)
{
    const RefusedRestoreCase& c = GetParam();
    ASSERT_TRUE(m_profiles.SaveLevelData("alice", "old"));
    ASSERT_TRUE(m_profiles.SaveLevelData("alice", "new"));
    ASSERT_TRUE(m_documents.SaveHighScores("old scores table"));
    ASSERT_TRUE(m_documents.SaveHighScores("new scores table"));
    // A folder named after no player the game could name, holding what looks like a version.
    const QString stray = "a,b.xml";
    ASSERT_TRUE(m_root.makeFolder("a/save/.history/" + stray));
    ASSERT_TRUE(
        m_root.writeBytes("a/save/.history/" + stray + "/20200101T000000.000Z-0001.xml", "stray"));
    // A folder where a version file of x.xml would be.
    ASSERT_TRUE(m_root.makeFolder("a/save/.history/x.xml/20200101T000000.000Z-0001.xml"));
    QString version = c.version;
    version.replace("<alice>", versionName("alice.xml", 0));
    version.replace("<scores>", versionName("hs.dat", 0));
    const auto before = m_root.snapshot();
    // Cleared so only the warnings of the two calls below are counted.
    m_log.clear();

    EXPECT_FALSE(m_history.restore(c.fileName, version));
    // readVersion refuses the same pairs that restore refuses.
    EXPECT_FALSE(m_history.readVersion(c.fileName, version));
    EXPECT_EQ(m_root.snapshot(), before);
    EXPECT_EQ(m_log.warnings().size(), 2) << m_log.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(m_log.warned({"not restoring"})) << m_log.warnings().join(u'\n').toStdString();
    // The game's list is untouched by the refused calls.
    EXPECT_EQ(m_profiles.GetPlayerList(), QString("ALICE"));
}

// ASeparatorOfTheCommands and AFolderInTheVersionsPlace use the stray folders made above, so
// something exists on disk under the name asked for. VersionOfAnotherFile asks for a real version
// of hs.dat under alice.xml, and NotAVersionsName gives the file's own name as the version.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRestoreTest,
    ::testing::Values(
        RefusedRestoreCase{"NameLeadingOut", "../alice.xml", "<alice>"},
        RefusedRestoreCase{"NameLeadingIn", "a/alice.xml", "<alice>"},
        RefusedRestoreCase{"HiddenName", ".alice.xml", "<alice>"},
        RefusedRestoreCase{"TheHistoryItself", ".history", "<alice>"},
        RefusedRestoreCase{"ASeparatorOfTheCommands", "a,b.xml", "20200101T000000.000Z-0001.xml"},
        RefusedRestoreCase{"NoFileOfTheGame", "notes.txt", "<alice>"},
        RefusedRestoreCase{"AnEmptyName", "", "<alice>"},
        RefusedRestoreCase{"VersionLeadingOut", "alice.xml", "../../../outside/secret.xml"},
        RefusedRestoreCase{"VersionOfAnotherFile", "alice.xml", "<scores>"},
        RefusedRestoreCase{"VersionOfAnotherPlayer", "bob.xml", "<alice>"},
        RefusedRestoreCase{"NoSuchVersion", "alice.xml", "20200101T000000.000Z-0001.xml"},
        RefusedRestoreCase{"AFolderInTheVersionsPlace", "x.xml", "20200101T000000.000Z-0001.xml"},
        RefusedRestoreCase{"NotAVersionsName", "alice.xml", "alice.xml"}),
    ByLabel());

// ---- A damaged or hostile history -------------------------------------------------------------

struct BlockedHistoryCase
{
    const char* label;
    QString entry;      // in the data folder
    QByteArray linkTo;  // a link to this; a file when empty
    const char* reason; // as logged
};

class BlockedHistoryTest : public SaveHistoryTest,
                           public ::testing::WithParamInterface<BlockedHistoryCase>
{
};

TEST_P(BlockedHistoryTest, KeepsNothingFollowsNothingAndNeverStopsTheSave)
{
    const BlockedHistoryCase& c = GetParam();
    // An entry inside .history needs the history folder to exist first.
    if (c.entry.contains(u'/')) {
        ASSERT_TRUE(m_root.makeFolder("a/save/.history"));
    }
    // A folder inside the data folder for the link leading inside; it must still be empty at the
    // end.
    ASSERT_TRUE(m_root.makeFolder("a/save/kept"));
    if (c.linkTo.isEmpty()) {
        ASSERT_TRUE(m_root.writeBytes("a/save/" + c.entry, "a file"));
    } else {
        // A relative link target is resolved from the folder holding the link, so the paths count
        // up from there.
        ASSERT_EQ(::symlink(c.linkTo.constData(), native(save(c.entry)).constData()), 0);
    }
    ASSERT_TRUE(m_root.writeBytes("a/save/alice.xml", "old\r\n"));
    ASSERT_TRUE(m_root.writeBytes("a/save/hs.dat", "old scores table\r\n"));
    // The root before the game's changes; the expected state below is derived from it.
    const auto outside = m_root.snapshot();

    // Each change succeeds although its history cannot be kept.
    EXPECT_TRUE(m_profiles.SaveLevelData("alice", "new"));
    EXPECT_TRUE(m_profiles.CreatePlayer("alice"));
    EXPECT_TRUE(m_documents.SaveHighScores("new scores table"));
    // CreatePlayer emptied alice, so it loads as an empty string.
    EXPECT_EQ(m_profiles.LoadLevelData("alice"), QString(""));
    EXPECT_EQ(m_documents.ReadHighScores(), QString("new scores table\r\n"));
    // Each blocked change logs whose history failed, why, and that the change still happened.
    EXPECT_TRUE(m_log.warned({"history of", c.reason, "the change itself went ahead"}))
        << m_log.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(m_profiles.DeletePlayer("alice"));
    EXPECT_EQ(m_profiles.GetPlayerList(), QString());

    // Nothing was written through the link or in place of the file. A blocked profile's folder
    // leaves the rest of the history alone.
    const bool onlyTheProfile = c.entry.contains(u'/');
    // Expected: alice.xml gone after the delete, hs.dat holding the new table, and everything else
    // as before, the link or blocking file included.
    auto expected = outside;
    expected.remove("a/save/alice.xml");
    expected["a/save/hs.dat"] = "new scores table\r\n";
    auto actual = m_root.snapshot();
    // With only alice's folder blocked, hs.dat's history works: its one version and its folder are
    // taken out before comparing.
    if (onlyTheProfile) {
        const QStringList scores = m_root.entries("a/save/.history/hs.dat");
        ASSERT_EQ(scores.size(), 1);
        EXPECT_EQ(actual.take("a/save/.history/hs.dat/" + scores.front()),
                  QByteArray("old scores table\r\n"));
        // The snapshot shows a folder as <folder>.
        EXPECT_EQ(actual.take("a/save/.history/hs.dat"), QByteArray("<folder>"));
    }
    EXPECT_EQ(actual, expected);
    // Nothing was written through the link leading inside.
    EXPECT_TRUE(m_root.entries("a/save/kept").isEmpty());

    // The window lists what exists and says why there is no history.
    m_log.clear();
    // alice.xml is gone and, with no history of its own, not listed; only hs.dat remains.
    const QList<SaveHistory::SavedFile> files = m_history.savedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].fileName, QString("hs.dat"));
    // hs.dat has its one version only when its history could be kept.
    EXPECT_EQ(files[0].versions.size(), onlyTheProfile ? 1 : 0);
    EXPECT_TRUE(m_log.warned({c.reason})) << m_log.warnings().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockedHistoryTest,
    ::testing::Values(
        BlockedHistoryCase{"HistoryIsALinkLeadingOut", ".history", "../../outside", "not followed"},
        BlockedHistoryCase{"HistoryIsALinkLeadingInside", ".history", "kept", "not followed"},
        BlockedHistoryCase{"HistoryIsAFile", ".history", {}, "a file stands in its place"},
        BlockedHistoryCase{"FileFolderIsALinkLeadingOut", ".history/alice.xml", "../../../outside",
                           "not followed"},
        BlockedHistoryCase{
            "FileFolderIsAFile", ".history/alice.xml", {}, "a file stands in its place"}),
    ByLabel());

/// What is put in a version's place.
struct HostileVersionCase
{
    const char* label;
    QString name;
    // Makes the entry at the given path; returns false when it could not.
    std::function<bool(const QString& path)> make;
    const char* reason; // as logged when it is passed over or refused
};

class HostileVersionTest : public SaveHistoryTest,
                           public ::testing::WithParamInterface<HostileVersionCase>
{
};

TEST_P(HostileVersionTest, IsPassedOverWithItsReasonNeverFollowedAndNeverPruned)
{
    const HostileVersionCase& c = GetParam();
    for (const char* level : {"one", "two"})
        ASSERT_TRUE(m_profiles.SaveLevelData("alice", level));
    // Inside alice's version folder, under the case's name.
    const QString hostile = save(".history/alice.xml/" + c.name);
    // Made after two saves, so alice.xml already has one real version.
    ASSERT_TRUE(c.make(hostile));
    // Cleared so the warnings checked are those of the listing below.
    m_log.clear();

    // Listed without it, with the reason in the log.
    const SaveHistory::SavedFile alice = entryOf("alice.xml");
    // Only the real version is listed; the hostile entry is left out.
    ASSERT_EQ(alice.versions.size(), 1);
    EXPECT_EQ(m_history.readVersion("alice.xml", alice.versions[0].name),
              std::optional<QString>("one\r\n"));
    EXPECT_TRUE(m_log.warned({"passing over", c.name, c.reason}))
        << m_log.warnings().join(u'\n').toStdString();

    // Neither read nor restored; nothing moves.
    const auto before = m_root.snapshot();
    // Asked for by name, the hostile entry is neither read nor restored.
    EXPECT_FALSE(m_history.readVersion("alice.xml", c.name));
    EXPECT_FALSE(m_history.restore("alice.xml", c.name));
    EXPECT_EQ(m_root.snapshot(), before);
    EXPECT_EQ(m_profiles.LoadLevelData("alice"), QString("two\r\n"));

    // Saves go on around it and the bounds never take it.
    for (int i = 0; i < SaveHistory::MaxVersions + 5; ++i)
        ASSERT_TRUE(m_profiles.SaveLevelData("alice", QString::number(i)));
    struct stat status = {};
    // Five more saves than MaxVersions run pruning past the bound; lstat does not follow links, so
    // a link whose target is missing or outside still counts as present.
    EXPECT_EQ(::lstat(native(hostile).constData(), &status), 0) << "it was pruned";
    // The bound counts only real versions; the hostile entry takes none of the places.
    EXPECT_EQ(entryOf("alice.xml").versions.size(), SaveHistory::MaxVersions);
    // The outside file still holds what was written, so no link was written through.
    EXPECT_EQ(m_root.readBytes("outside/secret.xml"), QByteArray("not for the game\r\n"));
}

bool makeLink(const QString& path, const char* target)
{
    // True only when the link was made.
    return ::symlink(target, native(path).constData()) == 0;
}

// In ALinkToAnotherVersion the target name does not exist in that folder, so the link dangles.
// AForeignName is a plain file whose name is not a version's.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileVersionTest,
    ::testing::Values(
        HostileVersionCase{
            "ALinkLeadingOut", "99990101T000000.000Z-0001.xml",
            [](const QString& path) { return makeLink(path, "../../../../outside/secret.xml"); },
            "it is a link, which is not followed"},
        HostileVersionCase{
            "ALinkToAnotherVersion", "20000101T000000.000Z-0001.xml",
            [](const QString& path) { return makeLink(path, "99990101T000000.000Z-0001.xml"); },
            "it is a link, which is not followed"},
        HostileVersionCase{"AFolder", "20000101T000000.000Z-0001.xml",
                           [](const QString& path) { return QDir().mkpath(path); },
                           "it is a folder"},
        HostileVersionCase{
            "APipe", "20000101T000000.000Z-0001.xml",
            [](const QString& path) { return ::mkfifo(native(path).constData(), 0600) == 0; },
            "neither a file nor a folder"},
        HostileVersionCase{"AFileLargerThanTheStorageReads", "20000101T000000.000Z-0001.xml",
                           [](const QString& path) {
                               // Sparse: above the limit without taking the disk.
                               QFile file(path);
                               // Resizing past the end sets the file's length without writing its
                               // bytes.
                               return file.open(QIODevice::WriteOnly) &&
                                      file.resize(FileHandler::MaxDocumentBytes + 1);
                           },
                           "exceed the limit"},
        HostileVersionCase{"AForeignName", "alice.xml.bak",
                           [](const QString& path) {
                               QFile file(path);
                               return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
                           },
                           "not a version of alice.xml"}),
    ByLabel());

TEST_F(SaveHistoryTest, AnUnreadableVersionIsListedButNeitherReadNorRestored)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file whatever its mode";
    ASSERT_TRUE(m_profiles.SaveLevelData("alice", "one"));
    ASSERT_TRUE(m_profiles.SaveLevelData("alice", "two"));
    const QString version = versionName("alice.xml", 0);
    // Mode 0 removes every permission, so opening the version fails for any user but root.
    ASSERT_EQ(::chmod(native(save(".history/alice.xml/" + version)).constData(), 0), 0);
    const auto before = m_root.snapshot();
    EXPECT_FALSE(m_history.readVersion("alice.xml", version));
    // The restore fails too, and the log carries the system's reason.
    EXPECT_FALSE(m_history.restore("alice.xml", version));
    EXPECT_TRUE(m_log.warned({"not restoring", "Permission denied"}));
    // Nothing moved.
    EXPECT_EQ(m_root.snapshot(), before);
}

TEST_F(SaveHistoryTest, FoldersOfTheHistoryNamedAfterNoFileOfTheGameArePassedOver)
{
    ASSERT_TRUE(m_profiles.SaveLevelData("alice", "one"));
    ASSERT_TRUE(m_profiles.SaveLevelData("alice", "two"));
    // A folder with no extension, one with a comma in its name and one with a bar.
    for (const char* folder : {"notes", "a,b.xml", "x|y.xml"})
        ASSERT_TRUE(m_root.makeFolder(QStringLiteral("a/save/.history/") + folder));
    // A plain file directly in .history, where each file of the game has a folder.
    ASSERT_TRUE(m_root.writeBytes("a/save/.history/stray.xml", "stray"));

    const QList<SaveHistory::SavedFile> files = m_history.savedFiles();
    // Only alice's folder is listed; each of the other four is passed over with a warning naming
    // it.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].fileName, QString("alice.xml"));
    for (const char* name : {"notes", "a,b.xml", "x|y.xml", "stray.xml"})
        EXPECT_TRUE(m_log.warned({"passing over", name})) << name;
}

} // namespace
