/*
 * Tests ProfileStore in two ways: playerListFrom is fed lists of files and write times directly,
 * and a store built on a real temporary folder is driven through GetPlayerList, LoadLevelData,
 * SaveLevelData, CreatePlayer and DeletePlayer. The folder tests check what lands on disk through
 * TempFolder: which entries exist, their bytes, and the .history folder the store fills when a
 * profile's content is replaced or removed. Tables cover how the game's capitalised names lead
 * back to existing files, which near-identical names must stay apart, and that refused names touch
 * nothing inside or outside the data folder.
 */
#include "storage/profile_store.h"
#include "tests/storage/gtest_qt.h"
#include "tests/storage/player_name_cases.h"
#include "tests/storage/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// ---- The order of the player list, for a given order of the folder ---------------------

struct OrderCase
{
    const char* label;
    QStringList files;
    // Write times, one per entry of files at the same index, compared as unsigned 64-bit values.
    QList<quint64> times;
    // The player list as the game receives it: names without ".xml", in capitals, joined by
    // commas.
    QString expected;
};

class PlayerListOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(PlayerListOrderTest, SwapsTheNewestToTheFrontAndMovesNothingElse)
{
    const OrderCase& c = GetParam();
    // The cases expect the newest entry to trade places with the first and all others to stay put:
    // in OthersKeepTheirPlaces d.xml has 9, so D and A swap and B, C stay, giving D,B,C,A. Only a
    // strictly newer time wins, so ties keep the earlier entry.
    EXPECT_EQ(ProfileStore::playerListFrom(c.files, c.times), c.expected);
}

// TimesCompareUnsigned sets the top bit, which would make the time negative if read as signed and
// lose to 1. NoProfile and BareExtension expect an empty list from an empty name and from a name
// that is only the extension. The capitals keep ß and keep characters whose full capitals would be
// longer, so each name keeps its count of units.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerListOrderTest,
    ::testing::Values(
        OrderCase{"NoProfile", {""}, {0}, ""},
        OrderCase{"LastIsNewest", {"a.xml", "b.xml", "c.xml"}, {1, 2, 3}, "C,B,A"},
        OrderCase{"MiddleIsNewest", {"a.xml", "b.xml", "c.xml"}, {1, 3, 2}, "B,A,C"},
        OrderCase{"FirstIsNewest", {"a.xml", "b.xml", "c.xml"}, {3, 1, 2}, "A,B,C"},
        OrderCase{
            "OthersKeepTheirPlaces", {"a.xml", "b.xml", "c.xml", "d.xml"}, {4, 3, 2, 9}, "D,B,C,A"},
        OrderCase{"EqualTimesKeepTheFirst", {"a.xml", "b.xml", "c.xml"}, {5, 5, 5}, "A,B,C"},
        OrderCase{"EqualNewestKeepsTheEarlier", {"a.xml", "b.xml", "c.xml"}, {1, 7, 7}, "B,A,C"},
        OrderCase{"UnknownTimesMoveNothing", {"a.xml", "b.xml"}, {0, 0}, "A,B"},
        OrderCase{"UnknownFirstIsPassed", {"a.xml", "b.xml"}, {0, 1}, "B,A"},
        OrderCase{"TimesCompareUnsigned", {"a.xml", "b.xml"}, {1, 0x8000'0000'0000'0000u}, "B,A"},
        OrderCase{"CapitalsFromAnyCase", {"Bob.XML", "aLiCe.xml"}, {1, 0}, "BOB,ALICE"},
        OrderCase{"UnicodeCapitals", {"élodie.xml", "straße.xml"}, {0, 0}, "ÉLODIE,STRAßE"},
        OrderCase{"CapitalsKeepTheLength", {"\u0390\u0149.xml"}, {0}, "\u0390\u0149"},
        OrderCase{"BareExtension", {".xml"}, {1}, ""}),
    ByLabel());

// ---- The store on a real folder ---------------------------------------------------------

QStringList sortedNames(QStringList names)
{
    // Sorts a copy, so an expected listing built from two table names is in order whichever of
    // them sorts first.
    names.sort();
    return names;
}

class ProfileStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops the test before any store command runs on a folder that
        // was not made.
        ASSERT_TRUE(m_root.isValid());
        // The data folder sits two levels down, so that a name escaping it lands in the root
        // where the tests can see it.
        ASSERT_TRUE(m_root.makeFolder("a/save"));
    }

    // Paths are relative to the root, as TempFolder's helpers take them.
    QString save(const QString& name) const { return "a/save/" + name; }
    // The raw bytes on disk, so line ends and encoding are checked as written.
    QByteArray stored(const QString& fileName) const { return m_root.readBytes(save(fileName)); }

    TempFolder m_root;
    // Declared after m_root, so it is initialised once m_root exists and its path can be taken;
    // members are initialised in declaration order.
    ProfileStore m_store{m_root.path("a/save")};
};

TEST_F(ProfileStoreTest, ListIsEmptyWithoutProfilesOrFolder)
{
    // A file of another extension and a folder whose name ends in .xml must both stay out of the
    // list.
    ASSERT_TRUE(m_root.writeBytes(save("hs.dat"), "scores\r\n"));
    ASSERT_TRUE(m_root.makeFolder(save("old.xml")));
    EXPECT_EQ(m_store.GetPlayerList(), QString());
    // A store on a folder that does not exist lists nothing rather than failing.
    EXPECT_EQ(ProfileStore(m_root.path("missing")).GetPlayerList(), QString());
}

TEST_F(ProfileStoreTest, ListPutsTheNewestFirstInTheFoldersOwnOrder)
{
    for (const char* name : {"a.xml", "b.xml", "c.xml"})
        ASSERT_TRUE(m_root.writeBytes(save(name), "x"));
    // The folder's order is the file system's; the cases are stated in that order.
    QStringList files;
    QStringList names;
    // The expected lists below are built from this order, so the cases hold whatever order the
    // file system returns.
    for (const auto& entry : m_root.deliveryOrder("a/save")) {
        files.append(entry.first);
        // chopped(4) drops ".xml"; the listed name is the rest in capitals.
        names.append(entry.first.chopped(4).toUpper());
    }
    ASSERT_EQ(files.size(), 3);

    // The last two cases differ only in the middle file's nanoseconds: 100 ns later makes it the
    // newest, while 50 ns later counts as equal, so the first entry keeps its place.
    const struct
    {
        // Write time of the file at the same index of files, in whole seconds plus nanoseconds.
        qint64 seconds[3];
        long nanoseconds[3];
        QStringList expected;
    } cases[] = {
        {{100, 200, 300}, {0, 0, 0}, {names[2], names[1], names[0]}},
        {{100, 300, 200}, {0, 0, 0}, {names[1], names[0], names[2]}},
        {{300, 300, 300}, {0, 0, 0}, {names[0], names[1], names[2]}},
        {{300, 300, 300}, {0, 100, 0}, {names[1], names[0], names[2]}}, // one tick apart
        {{300, 300, 300}, {0, 50, 0}, {names[0], names[1], names[2]}},  // within one tick
    };
    for (const auto& c : cases) {
        // All three times are set before each listing, so no case depends on the one before.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(m_root.setWriteTime(save(files[i]), c.seconds[i], c.nanoseconds[i]));
        EXPECT_EQ(m_store.GetPlayerList(), c.expected.join(u','));
    }
}

TEST_F(ProfileStoreTest, ListReportsFileNamesInCapitalsAndSkipsFolders)
{
    // Found despite its capital extension and listed as BOB, while the folder old.xml is no
    // profile.
    ASSERT_TRUE(m_root.writeBytes(save("Bob.XML"), "x"));
    ASSERT_TRUE(m_root.makeFolder(save("old.xml")));
    EXPECT_EQ(m_store.GetPlayerList(), QString("BOB"));
}

TEST_F(ProfileStoreTest, ListIgnoresStoredDocumentsAndLeftoverTemporaries)
{
    // The saved bob.xml must be the only profile listed; the scores file and the leftover .tmp
    // file are passed over.
    ASSERT_TRUE(m_store.SaveLevelData("bob", "<level/>"));
    ASSERT_TRUE(m_root.writeBytes(save("hs.dat"), "scores\r\n"));
    // What a save cut short by a crash leaves behind.
    ASSERT_TRUE(m_root.writeBytes(save(".qlmr-save-1-0123456789abcdef.tmp"), "<lev"));
    EXPECT_EQ(m_store.GetPlayerList(), QString("BOB"));
}

struct SaveCase
{
    const char* label;
    QString name;
    QString data;
    // The single entry expected in the folder after the save.
    QString fileName;
    // Its bytes: the data as UTF-8 followed by \r\n.
    QByteArray expected;
};

class ProfileSaveTest : public ProfileStoreTest, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(ProfileSaveTest, StoresTheDataAndALineEnd)
{
    const SaveCase& c = GetParam();
    ASSERT_TRUE(m_store.SaveLevelData(c.name, c.data));
    // A first save has nothing to replace, so no history folder appears and the profile is the
    // folder's only entry.
    EXPECT_EQ(m_root.entries("a/save"), QStringList{c.fileName});
    // The line end is added even when the data is empty or already ends in one.
    EXPECT_EQ(stored(c.fileName), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileSaveTest,
    ::testing::Values(SaveCase{"Level", "bob", "<level/>", "bob.xml", "<level/>\r\n"},
                      SaveCase{"EmptyData", "bob", "", "bob.xml", "\r\n"},
                      SaveCase{"DataWithLineEnds", "bob", "a\r\nb\n", "bob.xml", "a\r\nb\n\r\n"},
                      SaveCase{"DataWithBars", "bob", "a|b", "bob.xml", "a|b\r\n"},
                      SaveCase{"Utf8", "Zoë", "名前 Ωμέγα 😀", "Zoë.xml", "名前 Ωμέγα 😀\r\n"}),
    ByLabel());

TEST_F(ProfileStoreTest, SaveThenLoadInCapitalsGivesTheDataAndALineEnd)
{
    ASSERT_TRUE(m_store.SaveLevelData("bob", "<level/>"));
    // BOB finds bob.xml, and the loaded text keeps the line end the save added.
    EXPECT_EQ(m_store.LoadLevelData("BOB"), QString("<level/>\r\n"));
}

TEST_F(ProfileStoreTest, LoadOfAMissingProfileIsEmpty)
{
    // A missing profile gives an empty string, not an error.
    EXPECT_EQ(m_store.LoadLevelData("nobody"), QString());
}

TEST_F(ProfileStoreTest, LoadReadsAnOldWindows1252Profile)
{
    ASSERT_TRUE(m_root.writeBytes(save("old.xml"), "Caf\xE9 \x80\r\n"));
    // Bytes that are not valid UTF-8 are read as Windows-1252, as the expected text shows.
    EXPECT_EQ(m_store.LoadLevelData("OLD"), QString("Café €\r\n"));
}

TEST_F(ProfileStoreTest, CreateMakesAnEmptyProfileOrEmptiesAnExistingOne)
{
    ASSERT_TRUE(m_store.SaveLevelData("bob", "<level/>"));
    // Creating over an existing profile empties it and first keeps its old content in the history;
    // creating carol, which did not exist, keeps nothing.
    ASSERT_TRUE(m_store.CreatePlayer("bob"));
    ASSERT_TRUE(m_store.CreatePlayer("carol"));
    // The emptied profile's level went to the history.
    EXPECT_EQ(m_root.entries("a/save"), (QStringList{".history", "bob.xml", "carol.xml"}));
    // The history holds one folder per file, named as the file.
    EXPECT_EQ(m_root.entries("a/save/.history"), QStringList{"bob.xml"});
    EXPECT_EQ(stored("bob.xml"), QByteArray(""));
    EXPECT_EQ(stored("carol.xml"), QByteArray(""));
    // An emptied profile loads as an empty string, with no line end.
    EXPECT_EQ(m_store.LoadLevelData("bob"), QString());
}

TEST_F(ProfileStoreTest, DeleteRemovesOnlyThatProfile)
{
    ASSERT_TRUE(m_store.SaveLevelData("bob", "1"));
    ASSERT_TRUE(m_store.SaveLevelData("carol", "2"));
    EXPECT_TRUE(m_store.DeletePlayer("bob"));
    // A second delete of the same name finds nothing and returns false.
    EXPECT_FALSE(m_store.DeletePlayer("bob"));
    EXPECT_EQ(m_root.entries("a/save"), (QStringList{".history", "carol.xml"}));
    // The deleted content is kept in the history under the file's name.
    EXPECT_EQ(m_root.entries("a/save/.history"), QStringList{"bob.xml"});
}

struct CaseMatchCase
{
    const char* label;
    QString fileName; // as the file exists on disk
    QString gameName; // as the game passes it back
};

class ProfileCaseTest : public ProfileStoreTest, public ::testing::WithParamInterface<CaseMatchCase>
{
};

TEST_P(ProfileCaseTest, EveryCommandFindsTheFileWhateverTheCaseAndKeepsItsName)
{
    const CaseMatchCase& c = GetParam();
    // The file is written directly, so the store has never seen the spelling the game uses.
    ASSERT_TRUE(m_root.writeBytes(save(c.fileName), "first\r\n"));
    EXPECT_EQ(m_store.GetPlayerList(), c.gameName);
    EXPECT_EQ(m_store.LoadLevelData(c.gameName), QString("first\r\n"));

    ASSERT_TRUE(m_store.SaveLevelData(c.gameName, "second"));
    // The save rewrites the file under its own spelling instead of making a second one under the
    // game's.
    EXPECT_EQ(m_root.entries("a/save"), (QStringList{".history", c.fileName}));
    EXPECT_EQ(stored(c.fileName), QByteArray("second\r\n"));

    ASSERT_TRUE(m_store.CreatePlayer(c.gameName));
    EXPECT_EQ(m_root.entries("a/save"), (QStringList{".history", c.fileName}));
    EXPECT_EQ(stored(c.fileName), QByteArray(""));

    EXPECT_TRUE(m_store.DeletePlayer(c.gameName));
    EXPECT_EQ(m_root.entries("a/save"), QStringList{".history"});
    // One history, under the file's own name, however the game spelled it.
    EXPECT_EQ(m_root.entries("a/save/.history"), QStringList{c.fileName});
    // The save, the create and the delete each kept one version: three in all.
    EXPECT_EQ(m_root.entries("a/save/.history/" + c.fileName).size(), 3);
}

// In each case the game name is what GetPlayerList gives for the file, and every command must lead
// back to that same file.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileCaseTest,
    ::testing::Values(
        CaseMatchCase{"Ascii", "alice.xml", "ALICE"},
        CaseMatchCase{"CapitalExtension", "Bob.XML", "BOB"},
        CaseMatchCase{"Accented", "élodie.xml", "ÉLODIE"},
        CaseMatchCase{"SharpS", "straße.xml", "STRAßE"},
        CaseMatchCase{"Cyrillic", "иван.xml", "ИВАН"},
        CaseMatchCase{"KelvinSign", "\u212Aelvin.xml", "\u212AELVIN"},
        CaseMatchCase{"Decomposed", "e\u0301lodie.xml", "E\u0301LODIE"},
        // 254 bytes: full capitals would take 750 and could never be loaded or deleted.
        CaseMatchCase{"LongestGreekWithTonos", QString(125, QChar(0x390)) + ".xml",
                      QString(125, QChar(0x390))},
        // 254 bytes whose capitals take 379: the existing file is found all the same.
        CaseMatchCase{"CapitalsLongerInBytes", QString(125, QChar(0x250)) + ".xml",
                      QString(125, QChar(0x2C6F))}),
    ByLabel());

struct KeptApartCase
{
    const char* label;
    QString existing; // a profile on disk
    QString gameName; // a name that is not the same regardless of case
};

class ProfilesKeptApartTest : public ProfileStoreTest,
                              public ::testing::WithParamInterface<KeptApartCase>
{
};

TEST_P(ProfilesKeptApartTest, NoCommandReachesTheOtherProfile)
{
    const KeptApartCase& c = GetParam();
    // The existing profile is written directly, so any command that reached it would show in its
    // bytes.
    ASSERT_TRUE(m_root.writeBytes(save(c.existing + ".xml"), "kept\r\n"));

    // The other spelling finds nothing to load and nothing to delete.
    EXPECT_EQ(m_store.LoadLevelData(c.gameName), QString());
    EXPECT_FALSE(m_store.DeletePlayer(c.gameName));
    // Create makes a new empty file beside the existing one, and the save then keeps that empty
    // content as the new name's one version.
    ASSERT_TRUE(m_store.CreatePlayer(c.gameName));
    ASSERT_TRUE(m_store.SaveLevelData(c.gameName, "new"));

    EXPECT_EQ(m_root.entries("a/save"),
              sortedNames({".history", c.existing + ".xml", c.gameName + ".xml"}));
    EXPECT_EQ(m_root.entries("a/save/.history"), QStringList{c.gameName + ".xml"});
    EXPECT_EQ(stored(c.existing + ".xml"), QByteArray("kept\r\n"));
    EXPECT_EQ(stored(c.gameName + ".xml"), QByteArray("new\r\n"));
    // The existing profile is still reached by its own name.
    EXPECT_EQ(m_store.LoadLevelData(c.existing), QString("kept\r\n"));
}

// Each pair would become equal under some case mapping or normalisation, yet the store must treat
// them as different names.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfilesKeptApartTest,
    ::testing::Values(KeptApartCase{"DoubleSIsNotSharpS", "ß", "SS"},
                      KeptApartCase{"LowerDoubleSIsNotSharpS", "straße", "strasse"},
                      KeptApartCase{"KIsNotTheKelvinSign", "\u212A", "k"},
                      KeptApartCase{"CapitalKIsNotTheKelvinSign", "\u212A", "K"},
                      KeptApartCase{"FullCapitalsAreNotGreekWithTonos", "\u0390",
                                    "\u0399\u0308\u0301"},
                      KeptApartCase{"DecomposedIsNotComposed", "\u00C9", "E\u0301"},
                      KeptApartCase{"ComposedIsNotDecomposed", "e\u0301", "\u00C9"}),
    ByLabel());

// ---- Names from the movie ---------------------------------------------------------------

class RefusedProfileNameTest : public ProfileStoreTest,
                               public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(RefusedProfileNameTest, TouchesNoFileInsideOrOutsideTheFolder)
{
    const QString& name = GetParam().name;
    // Bait where an unchecked name would lead: reading it or deleting it would show.
    ASSERT_TRUE(m_root.writeBytes("a/bob.xml", "outside\r\n"));
    ASSERT_TRUE(m_root.writeBytes("bob.xml", "outside\r\n"));
    ASSERT_TRUE(m_root.writeBytes(save(".bob.xml"), "hidden\r\n"));
    // A subfolder named a holding b.xml, for names that would lead down into a folder.
    ASSERT_TRUE(m_root.makeFolder(save("a")));
    ASSERT_TRUE(m_root.writeBytes(save("a/b.xml"), "nested\r\n"));
    // The whole root, bait included, so any file made, changed or removed anywhere under it shows
    // in the comparison.
    const auto before = m_root.snapshot();

    EXPECT_EQ(m_store.LoadLevelData(name), QString());
    // A save ends the name at the first "|": such a name cannot even reach it whole.
    if (!name.contains(u'|')) {
        // Saving under a refused name must fail.
        EXPECT_FALSE(m_store.SaveLevelData(name, "<level/>"));
    }
    EXPECT_FALSE(m_store.CreatePlayer(name));
    EXPECT_FALSE(m_store.DeletePlayer(name));
    // Nothing under the root changed.
    EXPECT_EQ(m_root.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedProfileNameTest, ::testing::ValuesIn(refusedNames()),
                         ByLabel());

class UnusualProfileNameTest : public ProfileStoreTest,
                               public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(UnusualProfileNameTest, WorksLikeAnyOther)
{
    const QString& name = GetParam().name;
    // The first save leaves only the profile's file, named exactly as given.
    ASSERT_TRUE(m_store.SaveLevelData(name, "<level n=\"1\"/>"));
    EXPECT_EQ(m_root.entries("a/save"), QStringList{name + ".xml"});
    // For the accepted names the list gives the plain toUpper of the name.
    EXPECT_EQ(m_store.GetPlayerList(), name.toUpper());
    EXPECT_EQ(m_store.LoadLevelData(name.toUpper()), QString("<level n=\"1\"/>\r\n"));
    // Deleting keeps the content in the history under the same file name.
    EXPECT_TRUE(m_store.DeletePlayer(name));
    EXPECT_EQ(m_root.entries("a/save"), QStringList{".history"});
    EXPECT_EQ(m_root.entries("a/save/.history"), QStringList{name + ".xml"});
}

INSTANTIATE_TEST_SUITE_P(Table, UnusualProfileNameTest, ::testing::ValuesIn(acceptedNames()),
                         ByLabel());

} // namespace
