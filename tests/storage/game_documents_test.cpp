#include "storage/file_handler.h"
#include "storage/game_documents.h"
#include "tests/storage/gtest_qt.h"
#include "tests/storage/temp_folder.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

enum class Document
{
    HighScores,
    ConfigData
};

struct DocumentCase
{
    const char* label;
    Document document;
    std::optional<QString> saved; // through the store; nullopt: not saved
    QByteArray placed;            // bytes put there by another program instead, when not saved
    std::optional<QByteArray> expectedFile; // nullopt: no file
    bool expectDefault;                     // otherwise the answer is the file's text as read
};

class GameDocumentsTest : public ::testing::TestWithParam<DocumentCase>
{
protected:
    TempFolder m_folder;
    GameDocuments m_documents{m_folder.path()};
};

QString fileNameOf(Document document)
{
    return document == Document::HighScores ? "hs.dat" : "config.dat";
}

TEST_P(GameDocumentsTest, StoresWithALineEndAndFallsBackWhenTooShort)
{
    const DocumentCase& c = GetParam();
    const bool scores = c.document == Document::HighScores;
    const QString fileName = fileNameOf(c.document);
    if (c.saved) {
        ASSERT_TRUE(scores ? m_documents.SaveHighScores(*c.saved)
                           : m_documents.WriteConfigData(*c.saved));
    } else if (!c.placed.isNull()) {
        ASSERT_TRUE(m_folder.writeBytes(fileName, c.placed));
    }

    const QString answer = scores ? m_documents.ReadHighScores() : m_documents.ReadConfigData();
    const QString fallback =
        scores ? GameDocuments::DefaultHighScores : GameDocuments::DefaultConfigData;
    if (c.expectDefault)
        EXPECT_EQ(answer, fallback);
    else
        EXPECT_EQ(answer, QString::fromUtf8(*c.expectedFile)); // as read, line end included

    // The default is never written: a missing file stays missing.
    if (c.expectedFile)
        EXPECT_EQ(m_folder.readBytes(fileName), *c.expectedFile);
    else
        EXPECT_EQ(m_folder.entries(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Table, GameDocumentsTest,
    ::testing::Values(
        DocumentCase{"ScoresMissing", Document::HighScores, {}, {}, {}, true},
        DocumentCase{"ScoresEmptySaveIsTwoBytes", Document::HighScores, "", {}, "\r\n", true},
        DocumentCase{"ScoresEightCharactersReadAsTen",
                     Document::HighScores,
                     "12345678",
                     {},
                     "12345678\r\n",
                     false},
        DocumentCase{"ScoresSevenCharactersReadAsNine",
                     Document::HighScores,
                     "1234567",
                     {},
                     "1234567\r\n",
                     true},
        DocumentCase{"ScoresNineBytesWithoutLineEnd",
                     Document::HighScores,
                     {},
                     "123456789",
                     "123456789",
                     true},
        DocumentCase{"ScoresTenBytesWithoutLineEnd",
                     Document::HighScores,
                     {},
                     "1234567890",
                     "1234567890",
                     false},
        DocumentCase{"ScoresDocument",
                     Document::HighScores,
                     "<highscores><users><0>Zoë</0></users></highscores>",
                     {},
                     "<highscores><users><0>Zoë</0></users></highscores>\r\n",
                     false},
        DocumentCase{"ConfigMissing", Document::ConfigData, {}, {}, {}, true},
        DocumentCase{
            "ConfigThreeCharactersReadAsFive", Document::ConfigData, "abc", {}, "abc\r\n", false},
        DocumentCase{
            "ConfigTwoCharactersReadAsFour", Document::ConfigData, "ab", {}, "ab\r\n", true},
        // Counted in characters, not bytes: 4 characters in 7 bytes, 5 in 9.
        DocumentCase{
            "ConfigCountsCharactersNotBytes", Document::ConfigData, "é€", {}, "é€\r\n", true},
        DocumentCase{
            "ConfigFiveCharactersInNineBytes", Document::ConfigData, "éé€", {}, "éé€\r\n", false}),
    ByLabel());

class GameDocumentsFolderTest : public ::testing::Test
{
protected:
    TempFolder m_folder;
    GameDocuments m_documents{m_folder.path()};
};

TEST_F(GameDocumentsFolderTest, DefaultsAreTheGamesOwn)
{
    EXPECT_EQ(GameDocuments::DefaultHighScores,
              QString("<highscores><users><0>KingOfVantor</0></users><times><0>360000</0></times>"
                      "</highscores>"));
    EXPECT_EQ(GameDocuments::DefaultConfigData, QString("testdata"));
}

TEST_F(GameDocumentsFolderTest, EverySaveReplacesTheWholeDocument)
{
    ASSERT_TRUE(m_documents.SaveHighScores(QString(500, u'x')));
    ASSERT_TRUE(m_documents.SaveHighScores("short table"));
    ASSERT_TRUE(m_documents.WriteConfigData("volume=3"));
    EXPECT_EQ(m_documents.ReadHighScores(), QString("short table\r\n"));
    EXPECT_EQ(m_documents.ReadConfigData(), QString("volume=3\r\n"));
    // The table replaced went to the history.
    EXPECT_EQ(m_folder.entries(), (QStringList{".history", "config.dat", "hs.dat"}));
    EXPECT_EQ(m_folder.entries(".history"), QStringList{"hs.dat"});
}

TEST_F(GameDocumentsFolderTest, ReadsAWindows1252DocumentAndFindsItInAnyCase)
{
    ASSERT_TRUE(m_folder.writeBytes("HS.DAT", "<0>Ren\xE9\x99</0>\r\n"));
    EXPECT_EQ(m_documents.ReadHighScores(), QString("<0>René™</0>\r\n"));
    ASSERT_TRUE(m_documents.SaveHighScores("<0>Zoë</0>"));
    EXPECT_EQ(m_folder.entries(), (QStringList{".history", "HS.DAT"}));
    // The history is named after the file as stored.
    EXPECT_EQ(m_folder.entries(".history"), QStringList{"HS.DAT"});
}

TEST_F(GameDocumentsFolderTest, DocumentsTooLargeToCarryAreNeitherReadNorStored)
{
    const qsizetype limit = FileHandler::MaxDocumentBytes;
    // The largest that is carried: exactly the limit on disk, its line end included.
    QByteArray largest(limit - 2, 'h');
    largest.append("\r\n");
    ASSERT_TRUE(m_folder.writeBytes("hs.dat", largest));
    EXPECT_EQ(m_documents.ReadHighScores().size(), limit);

    // One byte more reads as no table at all: the game gets its default.
    ASSERT_TRUE(m_folder.writeBytes("hs.dat", largest + 'h'));
    EXPECT_EQ(m_documents.ReadHighScores(), GameDocuments::DefaultHighScores);

    // A save that could not be read back is refused and the stored one stays.
    ASSERT_TRUE(m_documents.WriteConfigData("volume=3"));
    EXPECT_FALSE(m_documents.WriteConfigData(QString(limit - 1, u'c')));
    EXPECT_EQ(m_documents.ReadConfigData(), QString("volume=3\r\n"));
    EXPECT_TRUE(m_documents.WriteConfigData(QString(limit - 2, u'c')));
    EXPECT_EQ(m_documents.ReadConfigData().size(), limit);
    EXPECT_EQ(m_folder.entries(), (QStringList{".history", "config.dat", "hs.dat"}));
    EXPECT_EQ(m_folder.entries(".history/config.dat").size(), 1) << "only the save that was made";
}

TEST_F(GameDocumentsFolderTest, MissingFolderGivesDefaultsAndSavesFail)
{
    GameDocuments documents(m_folder.path("missing"));
    EXPECT_EQ(documents.ReadHighScores(), GameDocuments::DefaultHighScores);
    EXPECT_EQ(documents.ReadConfigData(), GameDocuments::DefaultConfigData);
    EXPECT_FALSE(documents.SaveHighScores("<highscores/>"));
    EXPECT_FALSE(documents.WriteConfigData("volume=3"));
    EXPECT_EQ(m_folder.entries(), QStringList());
}

} // namespace
