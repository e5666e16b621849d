#include "command_channel.h"
#include "recording_player.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CommandChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        channel.setSaveFolder(folder.path());
    }

    QStringList filesInFolder() const
    {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
    RecordingPlayer player;
    RecordingActions actions;
    GameCommandChannel channel{player, actions};
};

TEST(InvocationDocument, IsBuiltFromItsFixedPiecesWithNothingEscaped)
{
    struct Case
    {
        QString name, argument, document;
    } cases[] = {
        {"SwitchFullscreenMarker", "true",
         R"(<invoke name="SwitchFullscreenMarker" returntype="void"><arguments><string>true</string></arguments></invoke>)"},
        {"PlayerLoadComplete", "",
         R"(<invoke name="PlayerLoadComplete" returntype="void"><arguments><string></string></arguments></invoke>)"},
        {"HSReadComplete",
         R"(<a b="1">&amp; < & " '</a>)"
         "\r\n",
         R"(<invoke name="HSReadComplete" returntype="void"><arguments><string><a b="1">&amp; < & " '</a>)"
         "\r\n"
         R"(</string></arguments></invoke>)"},
        {R"(odd"name<&)", "x",
         R"(<invoke name="odd"name<&" returntype="void"><arguments><string>x</string></arguments></invoke>)"},
        {"notifyGame", QString::fromUtf8("gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb2"),
         QString::fromUtf8(R"(<invoke name="notifyGame" returntype="void"><arguments><string>)"
                           "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb2"
                           R"(</string></arguments></invoke>)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameCommandChannel::invocationDocument(c.name, c.argument), c.document)
            << c.name.toStdString();
}

TEST(CommandTable, NamesTheTwelveCommandsInTheirOrder)
{
    const char* expected[] = {"GetPlayerList", "CreatePlayer",   "LoadLevelData",
                              "SaveLevelData", "DeletePlayer",   "quit",
                              "game_fullscrn", "ReadHighScores", "SaveHighScores",
                              "ShowSurvey",    "ReadConfigData", "WriteConfigData"};
    const auto table = GameCommandChannel::commandTable();
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_STREQ(table[i].name, expected[i]) << "row " << i;
}

TEST_F(CommandChannelTest, EachCommandReachesItsOwnBranch)
{
    struct Case
    {
        QString command, args;
        QStringList documents; // sent to the movie
        QStringList actions;   // host actions run
    } cases[] = {
        {"GetPlayerList",
         "ignored",
         {GameCommandChannel::invocationDocument("PlayerLoadComplete", "")},
         {}},
        {"LoadLevelData",
         "nobody",
         {GameCommandChannel::invocationDocument("LevelLoadComplete", "")},
         {}},
        {"ReadHighScores",
         "",
         {GameCommandChannel::invocationDocument("HSReadComplete",
                                                 GameDocuments::DefaultHighScores)},
         {}},
        {"ReadConfigData",
         "x",
         {GameCommandChannel::invocationDocument("ConfigDataReadComplete", "testdata")},
         {}},
        {"quit", "anything", {}, {"quit"}},
        {"game_fullscrn", "false", {}, {"game_fullscrn:false"}},
        {"ShowSurvey", "", {}, {"ShowSurvey"}},
        {"CreatePlayer", "alice", {}, {}},
        {"SaveLevelData", "alice|<l/>", {}, {}},
        {"SaveHighScores", "<hs/>", {}, {}},
        {"WriteConfigData", "cfg", {}, {}},
        {"DeletePlayer", "alice", {}, {}},
    };
    for (const Case& c : cases) {
        player.documents.clear();
        actions.calls.clear();
        channel.flashPlayer_FSCommand(c.command, c.args);
        EXPECT_EQ(player.documents, c.documents) << c.command.toStdString();
        EXPECT_EQ(actions.calls, c.actions) << c.command.toStdString();
    }
    // The writing commands reached the disk: what is left is what they wrote last.
    EXPECT_EQ(filesInFolder(), (QStringList{"config.dat", "hs.dat"}));
}

TEST_F(CommandChannelTest, NamesThatAreNotExactlyACommandChangeNothing)
{
    const QString names[] = {
        "Quit",          "QUIT",           "quit ",           " quit",          "",
        "getplayerlist", "GetPlayerList ", "SaveLevelData\n", "WriteConfigDat", "game_fullscrn2",
        "echo:quit",     "movieReady"};
    for (const QString& name : names)
        channel.HandleGameCommand(name, QStringLiteral("bob|data"));
    EXPECT_TRUE(player.documents.isEmpty());
    EXPECT_TRUE(actions.calls.isEmpty());
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(CommandChannelTest, AnAnswerCarriesMarkupAndLineEndsIntact)
{
    const QString level = QStringLiteral(R"(<level name="a&b">x < y</level>)");
    channel.HandleGameCommand(QStringLiteral("SaveLevelData"), QStringLiteral("bob|") + level);
    channel.HandleGameCommand(QStringLiteral("LoadLevelData"), QStringLiteral("BOB"));
    ASSERT_EQ(player.documents.size(), 1);
    EXPECT_EQ(player.documents.first(),
              GameCommandChannel::invocationDocument("LevelLoadComplete", level + "\r\n"));
}

TEST_F(CommandChannelTest, AFailingBranchIsContainedAndTheNextCommandStillWorks)
{
    actions.fail = true;
    EXPECT_NO_THROW(channel.HandleGameCommand(QStringLiteral("quit"), QString()));
    EXPECT_EQ(actions.calls, QStringList{"quit"});
    channel.HandleGameCommand(QStringLiteral("ReadConfigData"), QString());
    EXPECT_EQ(player.documents.size(), 1);
}

TEST_F(CommandChannelTest, ARefusedCallIsNotFatal)
{
    player.accept = false;
    channel.HandleGameCommand(QStringLiteral("GetPlayerList"), QString());
    EXPECT_EQ(player.documents.size(), 1);
}

TEST(CommandChannelWithoutFolder, StorageCommandsBeforeTheFolderIsKnownDoNothing)
{
    RecordingPlayer player;
    RecordingActions actions;
    GameCommandChannel channel(player, actions);
    channel.HandleGameCommand(QStringLiteral("GetPlayerList"), QString());
    channel.HandleGameCommand(QStringLiteral("SaveLevelData"), QStringLiteral("a|b"));
    EXPECT_TRUE(player.documents.isEmpty());
}

TEST(CommandChannelTrace, RecordsWhatCameInAndWhatWentOut)
{
    QTemporaryDir folder;
    RecordingPlayer player;
    RecordingActions actions;
    GameCommandChannel channel(player, actions);
    channel.setSaveFolder(folder.path());
    QStringList lines;
    channel.setTrace([&](const char* kind, const QStringList& fields) {
        lines.append(QString::fromLatin1(kind) + ':' + fields.join('|'));
    });
    channel.HandleGameCommand(QStringLiteral("Nope"), QStringLiteral("a"));
    channel.HandleGameCommand(QStringLiteral("ReadConfigData"), QStringLiteral("b"));
    EXPECT_EQ(lines, (QStringList{"command:Nope|a", "command:ReadConfigData|b",
                                  "invoke:" + GameCommandChannel::invocationDocument(
                                                  "ConfigDataReadComplete", "testdata")}));
}

} // namespace
