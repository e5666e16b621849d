#include "storage/file_handler.h"
#include "tests/storage/gtest_qt.h"
#include "tests/storage/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// ---- Pattern matching -------------------------------------------------------------------

struct MatchCase
{
    const char* label;
    QString pattern;
    QString name; // of the only file in the folder
    bool listed;
};

class FilePatternTest : public ::testing::TestWithParam<MatchCase>
{
protected:
    TempFolder m_folder;
};

TEST_P(FilePatternTest, ListsLikeTheWindowsFinderWithoutRegardToCase)
{
    const MatchCase& c = GetParam();
    ASSERT_TRUE(m_folder.writeBytes(c.name, "x"));
    // Listed under its own name when nothing is asked of it: a file left out below was left
    // out by the pattern, not by the folder or by the name's way back from the disk.
    ASSERT_EQ(FileHandler::GetFileList(m_folder.path() + "/*"), QStringList{c.name});
    EXPECT_EQ(FileHandler::GetFileList(m_folder.path() + u'/' + c.pattern),
              c.listed ? QStringList{c.name} : QStringList{QString()})
        << c.pattern.toStdString() << " against " << c.name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilePatternTest,
    ::testing::Values(
        MatchCase{"CapitalExtension", "*.xml", "Bob.XML", true},
        MatchCase{"LongerExtension", "*.xml", "bob.xmlx", false},
        MatchCase{"NoDot", "*.xml", "xml", false},
        MatchCase{"OnlyTheExtension", "*.xml", ".xml", true},
        MatchCase{"QuestionIsOneCharacter", "?.xml", "a.xml", true},
        MatchCase{"QuestionIsNotTwo", "?.xml", "ab.xml", false},
        MatchCase{"QuestionIsNotNone", "?.xml", ".xml", false},
        MatchCase{"QuestionTakesAnAccentedLetter", "?.xml", "é.xml", true},
        MatchCase{"QuestionTakesASurrogatePair", "?.xml", "😀.xml", true},
        MatchCase{"StarDotStarTakesNamesWithoutDot", "*.*", "README", true},
        MatchCase{"StarsBacktrack", "a*b*c", "aXbYbZc", true},
        MatchCase{"StarsNeedTheTail", "a*b*c", "aXbY", false},
        MatchCase{"AccentedCapitals", "ÉLODIE.XML", "élodie.xml", true},
        // Capitals one for one, as Windows compares names: no letter becomes
        // two, none is folded into a look-alike, nothing is normalised.
        MatchCase{"SharpSIsNotDoubleS", "STRASSE.XML", "straße.xml", false},
        MatchCase{"SharpSIsItsOwnCapital", "STRAßE.XML", "straße.xml", true},
        MatchCase{"KIsNotTheKelvinSign", "k.xml", "\u212A.xml", false},
        MatchCase{"KelvinSignIsItself", "\u212A.XML", "\u212A.xml", true},
        MatchCase{"GreekWithTonosKeepsItsLength", "\u0390.XML", "\u0390.xml", true},
        MatchCase{"GreekWithTonosIsNotItsFullCapitals", "\u0399\u0308\u0301.xml", "\u0390.xml",
                  false},
        MatchCase{"ComposedIsNotDecomposed", "\u00C9.xml", "E\u0301.xml", false},
        MatchCase{"DecomposedCapitals", "E\u0301LODIE.XML", "e\u0301lodie.xml", true},
        // No file is named by a lone surrogate here (UTF-8 has none); what a conversion that
        // let one through would make of both, the replacement character, is not taken for it.
        MatchCase{"LoneSurrogatesStayApart", QString(QChar(0xD800)), "\uFFFD", false},
        MatchCase{"LettersOutsideTheBasicPlane", "\U00010400.xml", "\U00010428.xml", true},
        MatchCase{"OtherScriptsExactly", "名前.xml", "名前.xml", true},
        MatchCase{"DifferentLetters", "alice.xml", "alicf.xml", false}),
    ByLabel());

// ---- Listing ----------------------------------------------------------------------------

struct ListCase
{
    const char* label;
    QStringList files;
    QStringList folders;
    QString pattern;      // appended to the folder's path
    QStringList expected; // in any order
};

class GetFileListTest : public ::testing::TestWithParam<ListCase>
{
protected:
    TempFolder m_folder;
};

TEST_P(GetFileListTest, ListsMatchingFilesOnly)
{
    const ListCase& c = GetParam();
    ASSERT_TRUE(m_folder.isValid());
    for (const QString& folder : c.folders)
        ASSERT_TRUE(m_folder.makeFolder(folder));
    for (const QString& file : c.files)
        ASSERT_TRUE(m_folder.writeBytes(file, "x"));

    EXPECT_EQ(sorted(FileHandler::GetFileList(m_folder.path() + c.pattern)), sorted(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GetFileListTest,
    ::testing::Values(
        ListCase{"NoMatchGivesOneEmptyName", {"notes.txt"}, {}, "/*.xml", {""}},
        ListCase{"EmptyFolderGivesOneEmptyName", {}, {}, "/*.xml", {""}},
        ListCase{"MissingFolderGivesOneEmptyName", {}, {}, "/missing/*.xml", {""}},
        ListCase{"ExtensionInAnyCase",
                 {"Bob.XML", "alice.xml", "notes.txt"},
                 {},
                 "/*.xml",
                 {"Bob.XML", "alice.xml"}},
        ListCase{"FolderNamedLikeAProfileIsSkipped", {"a.xml"}, {"old.xml"}, "/*.xml", {"a.xml"}},
        ListCase{"OnlyAFolderGivesOneEmptyName", {}, {"old.xml"}, "/*.xml", {""}},
        ListCase{"TrailingSeparatorTakesEveryFile",
                 {"a.xml", "b.txt", "README"},
                 {"sub"},
                 "/",
                 {"a.xml", "b.txt", "README"}},
        ListCase{"HiddenFilesAreListedAsWindowsDid",
                 {".x.xml", "y.xml"},
                 {},
                 "/*.xml",
                 {".x.xml", "y.xml"}},
        ListCase{
            "NonAsciiNames", {"Élodie.XML", "名前.xml"}, {}, "/*.xml", {"Élodie.XML", "名前.xml"}}),
    ByLabel());

class GetFileListOrderTest : public ::testing::Test
{
protected:
    TempFolder m_folder;
};

TEST_F(GetFileListOrderTest, KeepsTheFoldersOrderAndPutsTheFirstFileFirstEvenAfterAFolder)
{
    ASSERT_TRUE(m_folder.isValid());
    // The delivery order is the file system's own (by creation, reversed, or hashed): a folder
    // made before the files and more made after them until one of them comes first.
    ASSERT_TRUE(m_folder.makeFolder("old.xml"));
    ASSERT_TRUE(m_folder.writeBytes("bob.xml", "x"));
    ASSERT_TRUE(m_folder.writeBytes("carol.xml", "x"));
    for (int i = 0; i < 64 && !m_folder.deliveryOrder().front().second; ++i)
        ASSERT_TRUE(m_folder.makeFolder(QStringLiteral("old%1.xml").arg(i)));
    const auto order = m_folder.deliveryOrder();
    ASSERT_TRUE(order.front().second) << "no folder was delivered before the files";

    QStringList expected;
    for (const auto& [name, isFolder] : order) {
        if (!isFolder)
            expected.append(name);
    }
    EXPECT_EQ(FileHandler::GetFileList(m_folder.path() + "/*.xml"), expected);
}

TEST_F(GetFileListOrderTest, SkipsALinkToAFolderButListsALinkToAFile)
{
    ASSERT_TRUE(m_folder.makeFolder("real"));
    ASSERT_TRUE(m_folder.writeBytes("target.txt", "x"));
    ASSERT_EQ(::symlink("real", QFile::encodeName(m_folder.path("folder.xml")).constData()), 0);
    ASSERT_EQ(::symlink("target.txt", QFile::encodeName(m_folder.path("file.xml")).constData()), 0);

    EXPECT_EQ(FileHandler::GetFileList(m_folder.path() + "/*.xml"), QStringList{"file.xml"});
}

TEST_F(GetFileListOrderTest, PassesOverNamesThatAreNotValidInTheFileNameEncoding)
{
    // "Zo\xeb.xml" in Latin-1, as an old archive might leave it: as text it would name another
    // file, and saving under that text would fork the profile.
    const QByteArray latin1 = QFile::encodeName(m_folder.path()) + "/Zo\xeb.xml";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(m_folder.writeBytes("anna.xml", "x"));

    EXPECT_EQ(FileHandler::GetFileList(m_folder.path() + "/*.xml"), QStringList{"anna.xml"});
    EXPECT_EQ(FileHandler::FindFileIgnoringCase(m_folder.path(), QFile::decodeName("ZO\xeb.xml")),
              QString());
    EXPECT_EQ(FileHandler::FindFileIgnoringCase(m_folder.path(), "ANNA.XML"), "anna.xml");
}

// ---- Write times ------------------------------------------------------------------------

class GetFileWriteTimeTest : public ::testing::Test
{
protected:
    TempFolder m_folder;
};

TEST_F(GetFileWriteTimeTest, IsZeroWhenUnknown)
{
    ASSERT_TRUE(m_folder.makeFolder("folder"));
    EXPECT_EQ(FileHandler::GetFileWriteTime(m_folder.path("missing.xml")), 0u);
    EXPECT_EQ(FileHandler::GetFileWriteTime(m_folder.path("folder")), 0u);
}

TEST_F(GetFileWriteTimeTest, CountsHundredNanosecondsSince1601)
{
    ASSERT_TRUE(m_folder.writeBytes("epoch.xml", ""));
    ASSERT_TRUE(m_folder.writeBytes("later.xml", ""));
    ASSERT_TRUE(m_folder.setWriteTime("epoch.xml", 0));
    ASSERT_TRUE(m_folder.setWriteTime("later.xml", 1000, 123'456'789));

    const quint64 epoch = FileHandler::GetFileWriteTime(m_folder.path("epoch.xml"));
    const quint64 later = FileHandler::GetFileWriteTime(m_folder.path("later.xml"));
    // 1970-01-01 as a Windows FILETIME; the fraction is kept to 100 ns, not rounded.
    EXPECT_EQ(epoch, 116'444'736'000'000'000u);
    EXPECT_EQ(later - epoch, quint64{1000} * 10'000'000 + 1'234'567);
}

// ---- Reading ----------------------------------------------------------------------------

enum class Kind
{
    File,
    Folder,
    Fifo,
    Missing
};

struct ReadCase
{
    const char* label;
    QString name;
    Kind kind;
    QByteArray bytes;
    QString expected;
};

class ReadWholeFileTest : public ::testing::TestWithParam<ReadCase>
{
protected:
    TempFolder m_folder;
};

TEST_P(ReadWholeFileTest, ReadsTheWholeTextOrNothing)
{
    const ReadCase& c = GetParam();
    switch (c.kind) {
    case Kind::File:
        ASSERT_TRUE(m_folder.writeBytes(c.name, c.bytes));
        break;
    case Kind::Folder:
        ASSERT_TRUE(m_folder.makeFolder(c.name));
        break;
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_folder.path(c.name)).constData(), 0644), 0);
        break;
    case Kind::Missing:
        break;
    }
    const QString text = FileHandler::ReadWholeFile(m_folder.path(c.name));
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadWholeFileTest,
    ::testing::Values(ReadCase{"EmptyFile", "empty.xml", Kind::File, "", ""},
                      ReadCase{"LineEndIsKept", "abc.xml", Kind::File, "abc\r\n", "abc\r\n"},
                      ReadCase{"TrailingBlanksAndLinesAreKept", "blank.xml", Kind::File, "a  \n\n",
                               "a  \n\n"},
                      ReadCase{"EmbeddedNul", "nul.xml", Kind::File, QByteArray("a\0b", 3),
                               QString::fromUtf16(u"a\0b", 3)},
                      ReadCase{"Utf8", "utf8.xml", Kind::File, "名前 Zoë\r\n", "名前 Zoë\r\n"},
                      ReadCase{"ByteOrderMarkIsKept", "bom.xml", Kind::File, "\xEF\xBB\xBFhi",
                               QChar(0xFEFF) + QString("hi")},
                      ReadCase{"Windows1252", "old.xml", Kind::File, "Caf\xE9 \x80", "Café €"},
                      ReadCase{"HiddenFileIsAbsent", ".hidden.xml", Kind::File, "secret", ""},
                      ReadCase{"FolderIsAbsent", "folder.xml", Kind::Folder, "", ""},
                      ReadCase{"FifoIsAbsentAndDoesNotBlock", "pipe.xml", Kind::Fifo, "", ""},
                      ReadCase{"MissingFile", "missing.xml", Kind::Missing, "", ""}),
    ByLabel());

TEST(ReadWholeFileSizeTest, ReadsLargeFilesWhole)
{
    TempFolder folder;
    QByteArray big(3 * 1024 * 1024 + 17, 'q');
    big[big.size() - 1] = 'z';
    ASSERT_TRUE(folder.writeBytes("big.xml", big));
    const QString text = FileHandler::ReadWholeFile(folder.path("big.xml"));
    EXPECT_EQ(text.size(), big.size());
    EXPECT_TRUE(text.endsWith(u"qz"));
}

// ---- Writing and deleting ---------------------------------------------------------------

class WriteWholeFileTest : public ::testing::Test
{
protected:
    TempFolder m_folder;
};

TEST_F(WriteWholeFileTest, WritesUtf8AndReplacesTheWholeContent)
{
    ASSERT_TRUE(m_folder.writeBytes("a.xml", QByteArray(5000, 'o')));
    ASSERT_TRUE(FileHandler::WriteWholeFile(m_folder.path("a.xml"), QString("Zoë 名前 😀")));
    EXPECT_EQ(m_folder.readBytes("a.xml"), QByteArray("Zoë 名前 😀"));
    EXPECT_EQ(m_folder.entries(), QStringList{"a.xml"}) << "a temporary file was left behind";
}

TEST_F(WriteWholeFileTest, EmptyTextLeavesAnEmptyFile)
{
    ASSERT_TRUE(m_folder.writeBytes("a.xml", "old"));
    ASSERT_TRUE(FileHandler::WriteWholeFile(m_folder.path("a.xml"), QStringView()));
    EXPECT_TRUE(m_folder.exists("a.xml"));
    EXPECT_EQ(m_folder.readBytes("a.xml"), QByteArray(""));
}

TEST_F(WriteWholeFileTest, ReplacesTheFileInsteadOfRewritingItInPlace)
{
    ASSERT_TRUE(m_folder.writeBytes("a.xml", "old"));
    QFile reader(m_folder.path("a.xml"));
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_TRUE(FileHandler::WriteWholeFile(m_folder.path("a.xml"), u"new content"));
    // A reader of the old file still sees it whole: the old file was never cut or rewritten.
    EXPECT_EQ(reader.readAll(), QByteArray("old"));
    EXPECT_EQ(m_folder.readBytes("a.xml"), QByteArray("new content"));
}

TEST_F(WriteWholeFileTest, KeepsThePermissionsOfAnExistingFileAndUsesTheUmaskForANewOne)
{
    ASSERT_TRUE(m_folder.writeBytes("kept.xml", "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder.path("kept.xml")).constData(), 0640), 0);
    const mode_t previousMask = ::umask(027);
    const bool keptWritten =
        FileHandler::WriteWholeFile(m_folder.path("kept.xml"), u"new").written();
    const bool freshWritten =
        FileHandler::WriteWholeFile(m_folder.path("fresh.xml"), u"new").written();
    ::umask(previousMask);
    ASSERT_TRUE(keptWritten);
    ASSERT_TRUE(freshWritten);

    struct stat kept = {};
    struct stat fresh = {};
    ASSERT_EQ(::stat(QFile::encodeName(m_folder.path("kept.xml")).constData(), &kept), 0);
    ASSERT_EQ(::stat(QFile::encodeName(m_folder.path("fresh.xml")).constData(), &fresh), 0);
    EXPECT_EQ(kept.st_mode & 07777, 0640u);
    EXPECT_EQ(fresh.st_mode & 07777, 0640u); // 0666 & ~027
}

TEST_F(WriteWholeFileTest, FailsWithoutTouchingAnythingWhenItCannotReplace)
{
    ASSERT_TRUE(m_folder.makeFolder("taken.xml"));
    ASSERT_TRUE(m_folder.writeBytes("taken.xml/inside", "kept"));
    const auto before = m_folder.snapshot();

    EXPECT_FALSE(FileHandler::WriteWholeFile(m_folder.path("taken.xml"), u"new"));
    EXPECT_FALSE(FileHandler::WriteWholeFile(m_folder.path("missing/a.xml"), u"new"));
    EXPECT_EQ(m_folder.snapshot(), before);
}

TEST_F(WriteWholeFileTest, DeleteRemovesOnlyAnExistingFile)
{
    ASSERT_TRUE(m_folder.writeBytes("a.xml", "x"));
    ASSERT_TRUE(m_folder.writeBytes("b.xml", "y"));
    ASSERT_TRUE(m_folder.makeFolder("c.xml"));
    EXPECT_TRUE(FileHandler::DeleteFile(m_folder.path("a.xml")));
    EXPECT_FALSE(FileHandler::DeleteFile(m_folder.path("a.xml")));
    EXPECT_FALSE(FileHandler::DeleteFile(m_folder.path("c.xml")));
    EXPECT_EQ(m_folder.entries(), (QStringList{"b.xml", "c.xml"}));
}

TEST_F(WriteWholeFileTest, LeftoversOfInterruptedSavesAreRemovedButNotThoseOfRunningOnes)
{
    // A process that has ended: a child that was waited for.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);

    const QString stale = QStringLiteral(".qlmr-save-%1-00ff00ff00ff00ff.tmp").arg(ended);
    const QString running = QStringLiteral(".qlmr-save-%1-0123456789abcdef.tmp").arg(::getpid());
    const QStringList kept{"alice.xml", "hs.dat", ".qlmr-save-notes.txt", running};
    for (const QString& name : kept + QStringList{stale, ".qlmr-save-x-1.tmp"})
        ASSERT_TRUE(m_folder.writeBytes(name, "x"));

    EXPECT_EQ(FileHandler::RemoveStaleTemporaries(m_folder.path()), 2);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(m_folder.entries(), expected);
    EXPECT_EQ(FileHandler::RemoveStaleTemporaries(m_folder.path("missing")), 0);
}

// ---- Finding a file regardless of case --------------------------------------------------

struct FindCase
{
    const char* label;
    QStringList files;
    QStringList folders;
    QString wanted;
    QString expected;
};

class FindFileIgnoringCaseTest : public ::testing::TestWithParam<FindCase>
{
protected:
    TempFolder m_folder;
};

TEST_P(FindFileIgnoringCaseTest, FindsTheExistingSpelling)
{
    const FindCase& c = GetParam();
    for (const QString& folder : c.folders)
        ASSERT_TRUE(m_folder.makeFolder(folder));
    for (const QString& file : c.files)
        ASSERT_TRUE(m_folder.writeBytes(file, "x"));
    EXPECT_EQ(FileHandler::FindFileIgnoringCase(m_folder.path(), c.wanted), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindFileIgnoringCaseTest,
    ::testing::Values(
        FindCase{"OtherCase", {"alice.xml"}, {}, "ALICE.xml", "alice.xml"},
        FindCase{"ExactSpellingFirst", {"ALICE.xml", "alice.xml"}, {}, "alice.xml", "alice.xml"},
        FindCase{"LowestByteOrderOfSeveral",
                 {"Alice.xml", "ALICE.xml", "aLICE.xml"},
                 {},
                 "alice.xml",
                 "ALICE.xml"},
        FindCase{"FoldersDoNotCount", {"BOB.xml"}, {"bob.xml", "Bob.xml"}, "bob.xml", "BOB.xml"},
        FindCase{"NoneGivesEmpty", {"alice.xml"}, {}, "bob.xml", ""},
        FindCase{"AccentedCapitals", {"élodie.xml"}, {}, "ÉLODIE.xml", "élodie.xml"},
        FindCase{"SharpSIsNotDoubleS", {"straße.xml"}, {}, "STRASSE.xml", ""},
        FindCase{"SharpSByItsOwnCapital", {"straße.xml"}, {}, "STRAßE.xml", "straße.xml"},
        FindCase{"KIsNotTheKelvinSign", {"\u212A.xml"}, {}, "k.xml", ""},
        FindCase{"KelvinSignIsNotK", {"k.xml"}, {}, "\u212A.xml", ""},
        FindCase{"ComposedIsNotDecomposed", {"\u00C9.xml"}, {}, "E\u0301.xml", ""},
        FindCase{"DecomposedIsNotComposed", {"e\u0301.xml"}, {}, "\u00C9.xml", ""},
        FindCase{"GreekFinalSigma", {"οδυσσευς.xml"}, {}, "ΟΔΥΣΣΕΥΣ.xml", "οδυσσευς.xml"}),
    ByLabel());

struct CapitalsCase
{
    const char* label;
    QString name;
    QString capitals;
};

class CapitalsTest : public ::testing::TestWithParam<CapitalsCase>
{
protected:
    TempFolder m_folder;
};

TEST_P(CapitalsTest, MapsEachCharacterToOneOfTheSameLength)
{
    const CapitalsCase& c = GetParam();
    EXPECT_EQ(FileHandler::CapitalsOf(c.name), c.capitals);
    // The capitals reported for a name list its file. A name with a lone surrogate names no
    // file here: UTF-8 has no form for it.
    if (QFile::decodeName(QFile::encodeName(c.name)) != c.name)
        return;
    ASSERT_TRUE(m_folder.writeBytes(c.name, "x"));
    EXPECT_EQ(FileHandler::GetFileList(m_folder.path() + u'/' + c.capitals), QStringList{c.name});
}

INSTANTIATE_TEST_SUITE_P(
    Table, CapitalsTest,
    ::testing::Values(CapitalsCase{"Ascii", "aLiCe 1-2", "ALICE 1-2"},
                      CapitalsCase{"Accented", "élodie", "ÉLODIE"},
                      CapitalsCase{"SharpSStays", "straße", "STRAßE"},
                      CapitalsCase{"GreekWithTonosStays", QString(125, QChar(0x390)),
                                   QString(125, QChar(0x390))},
                      CapitalsCase{"ApostropheNStays", "\u0149", "\u0149"},
                      CapitalsCase{"FinalSigma", "οδυσσευς", "ΟΔΥΣΣΕΥΣ"},
                      CapitalsCase{"DotlessIBecomesI", "\u0131", "I"},
                      CapitalsCase{"MoreBytesSameLength", "\u0250", "\u2C6F"},
                      CapitalsCase{"KelvinSignStays", "\u212A", "\u212A"},
                      CapitalsCase{"DecomposedStaysDecomposed", "e\u0301", "E\u0301"},
                      CapitalsCase{"OutsideTheBasicPlane", "\U00010428", "\U00010400"},
                      CapitalsCase{"LoneSurrogateKept", QString(QChar(0xD800)) + u'a',
                                   QString(QChar(0xD800)) + u'A'}),
    ByLabel());

TEST(FindFileIgnoringCaseMissingFolderTest, GivesEmpty)
{
    TempFolder folder;
    EXPECT_EQ(FileHandler::FindFileIgnoringCase(folder.path("missing"), "a.xml"), QString());
}

} // namespace
