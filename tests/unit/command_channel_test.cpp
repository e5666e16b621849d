#include "bridge/channel_trace.h"
#include "bridge/command_channel.h"
#include "fuzz/invocation_reader.h"
#include "storage/data_folder_storage.h"
#include "storage/game_documents.h"
#include "tests/fakes/memory_storage.h"
#include "tests/fakes/recording_player.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

/// The request as the session's switch names it, "" for none.
std::string nameOf(std::optional<SessionRequest> request)
{
    if (!request)
        return "";
    switch (*request) {
    case SessionRequest::Quit:
        return "quit";
    case SessionRequest::FullScreen:
        return "fullscreen";
    case SessionRequest::Windowed:
        return "windowed";
    case SessionRequest::ShowSurvey:
        return "survey";
    }
    return "?";
}

class CommandChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        channel.connectPlayer(player);
        channel.setSaveFolder(folder.path().toStdString());
    }

    /// Hands the command in; what the session was asked to do, if anything, goes to requests.
    void send(const std::string& command, const std::string& args)
    {
        if (const std::string request = nameOf(channel.handle(command, args)); !request.empty())
            requests.push_back(request);
    }

    QStringList filesInFolder() const
    {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
    RecordingPlayer player;
    DataFolderStorage storage;
    Lines warnings;
    Lines requests;
    GameCommandChannel channel{storage,
                               [this](const std::string& line) { warnings.push_back(line); }};
};

// Whatever the storage hands back reaches the movie as it was: markup, the document's own
// closing tags, line ends and any UTF-8, read by the page's rule.
TEST(InvocationDocument, CarriesAnyArgumentToTheMovieIntact)
{
    const std::string arguments[] = {
        "",
        R"(<a b="1">&amp; < & " '</a>)"
        "\r\n",
        "</string></arguments></invoke>",
        "<invoke name=\"x\" returntype=\"void\"><arguments><string>",
        "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb2",
    };
    for (const std::string& argument : arguments) {
        const std::string document =
            PlayerMovieCalls::invocationDocument("LevelLoadComplete", argument);
        const std::optional<Invocation> read = readInvocation(QString::fromStdString(document));
        ASSERT_TRUE(read) << argument;
        EXPECT_EQ(read->name, QStringLiteral("LevelLoadComplete"));
        EXPECT_EQ(read->argument.toStdString(), argument);
    }
}

TEST_F(CommandChannelTest, EachCommandReachesItsOwnBranch)
{
    struct Case
    {
        std::string command, args;
        Lines documents; // sent to the movie
        Lines requests;  // what the session is asked to do
    } cases[] = {
        {"GetPlayerList",
         "ignored",
         {PlayerMovieCalls::invocationDocument("PlayerLoadComplete", "")},
         {}},
        {"LoadLevelData",
         "nobody",
         {PlayerMovieCalls::invocationDocument("LevelLoadComplete", "")},
         {}},
        {"ReadHighScores",
         "",
         {PlayerMovieCalls::invocationDocument("HSReadComplete",
                                               GameDocuments::DefaultHighScores.toStdString())},
         {}},
        {"ReadConfigData",
         "x",
         {PlayerMovieCalls::invocationDocument("ConfigDataReadComplete", "testdata")},
         {}},
        {"quit", "anything", {}, {"quit"}},
        {"game_fullscrn", "false", {}, {"windowed"}},
        {"game_fullscrn", "true", {}, {"fullscreen"}},
        // Only the exact words switch: anything else is ignored.
        {"game_fullscrn", "True", {}, {}},
        {"game_fullscrn", "FALSE", {}, {}},
        {"game_fullscrn", "1", {}, {}},
        {"game_fullscrn", "", {}, {}},
        {"game_fullscrn", " false", {}, {}},
        {"game_fullscrn", "true|false", {}, {}},
        {"ShowSurvey", "", {}, {"survey"}},
        {"CreatePlayer", "alice", {}, {}},
        {"SaveLevelData", "alice|<l/>", {}, {}},
        {"SaveHighScores", "<hs/>", {}, {}},
        {"WriteConfigData", "cfg", {}, {}},
        {"DeletePlayer", "alice", {}, {}},
    };
    for (const Case& c : cases) {
        player.documents.clear();
        requests.clear();
        send(c.command, c.args);
        EXPECT_EQ(player.documents, c.documents) << c.command << " " << c.args;
        EXPECT_EQ(requests, c.requests) << c.command << " " << c.args;
    }
    // The writing commands reached the disk: what is left is what they wrote last, and the
    // profile they replaced and deleted is kept out of the game's sight.
    EXPECT_EQ(filesInFolder(), (QStringList{".history", "config.dat", "hs.dat"}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CommandChannelTest, NamesThatAreNotExactlyACommandChangeNothing)
{
    const std::string names[] = {"Quit",
                                 "QUIT",
                                 "quit ",
                                 " quit",
                                 "",
                                 "getplayerlist",
                                 "GetPlayerList ",
                                 "SaveLevelData\n",
                                 "WriteConfigDat",
                                 "game_fullscrn2",
                                 "echo:quit",
                                 "movieReady",
                                 std::string("quit\0", 5)};
    for (const std::string& name : names)
        send(name, "bob|data");
    EXPECT_TRUE(player.documents.empty());
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(filesInFolder().isEmpty());
}

// The level data is the piece between the first "|" and the next; the name the piece before.
TEST_F(CommandChannelTest, SaveLevelDataTakesItsArgumentApartOnce)
{
    struct Case
    {
        std::string argument;
        std::string load;   // the name asked back
        std::string stored; // what it answers, "" for nothing stored
        bool warned;
    } cases[] = {
        {"amy|<level/>", "AMY", "<level/>\r\n", false},
        {"bob|one|two|three", "bob", "one\r\n", false},
        {"cid|", "cid", "\r\n", false},
        {"eve||two", "eve", "\r\n", false},
        {"no bar at all", "no bar at all", "", true},
    };
    for (const Case& c : cases) {
        warnings.clear();
        player.documents.clear();
        send("SaveLevelData", c.argument);
        send("LoadLevelData", c.load);
        EXPECT_EQ(player.documents,
                  Lines{PlayerMovieCalls::invocationDocument("LevelLoadComplete", c.stored)})
            << c.argument;
        EXPECT_EQ(!warnings.empty(), c.warned) << c.argument;
    }
}

TEST_F(CommandChannelTest, AnAnswerCarriesMarkupAndLineEndsIntact)
{
    const std::string level = R"(<level name="a&b">x < y</level>)";
    send("SaveLevelData", "bob|" + level);
    send("LoadLevelData", "BOB");
    ASSERT_EQ(player.documents.size(), 1u);
    EXPECT_EQ(player.documents.front(),
              PlayerMovieCalls::invocationDocument("LevelLoadComplete", level + "\r\n"));
}

/// Storage whose configuration cannot be read, by an exception (memory running out, say).
class FailingConfigStorage : public MemoryStorage
{
public:
    std::string ReadConfigData() override { throw std::runtime_error("injected failure"); }
};

TEST(CommandChannelFailure, AFailingBranchIsContainedAndTheNextCommandStillWorks)
{
    RecordingPlayer player;
    FailingConfigStorage storage;
    Lines warnings;
    GameCommandChannel channel(storage, [&](const std::string& line) { warnings.push_back(line); });
    channel.connectPlayer(player);
    channel.setSaveFolder("/saves");
    std::optional<SessionRequest> request;
    EXPECT_NO_THROW(request = channel.handle("ReadConfigData", ""));
    EXPECT_FALSE(request);
    EXPECT_TRUE(player.documents.empty());
    EXPECT_EQ(warnings, Lines{"command ReadConfigData failed: injected failure"});
    channel.handle("GetPlayerList", "");
    EXPECT_EQ(player.documents.size(), 1u);
}

TEST(CommandChannelWithoutFolder, StorageCommandsBeforeTheFolderIsKnownDoNothing)
{
    RecordingPlayer player;
    DataFolderStorage storage;
    Lines warnings;
    GameCommandChannel channel(storage, [&](const std::string& line) { warnings.push_back(line); });
    channel.connectPlayer(player);
    EXPECT_FALSE(channel.handle("GetPlayerList", ""));
    EXPECT_FALSE(channel.handle("SaveLevelData", "a|b"));
    EXPECT_EQ(nameOf(channel.handle("game_fullscrn", "true")), "fullscreen");
    EXPECT_TRUE(player.documents.empty());
    EXPECT_EQ(warnings, (Lines{"GetPlayerList arrived before the data folder was known; ignored",
                               "SaveLevelData arrived before the data folder was known; ignored"}));
}

TEST(CommandChannelTrace, RecordsWhatCameInAndWhatWentOutAsLinesOfTheTrace)
{
    QTemporaryDir folder;
    RecordingPlayer player;
    DataFolderStorage storage;
    GameCommandChannel channel(storage, [](const std::string&) {});
    channel.connectPlayer(player);
    channel.setSaveFolder(folder.path().toStdString());
    std::string trace;
    std::int64_t now = 7;
    channel.setTrace([&] { return now++; }, [&](const std::string& line) { trace += line; });
    channel.handle("Nope", "a\tb");
    channel.handle("ReadConfigData", "line\r\nend\\");
    EXPECT_EQ(trace,
              "trace\t7\tcommand\tNope\ta\\tb\n"
              "trace\t8\tcommand\tReadConfigData\tline\\r\\nend\\\\\n"
              "trace\t9\tinvoke\t" +
                  PlayerMovieCalls::invocationDocument("ConfigDataReadComplete", "testdata") +
                  "\n");
}

TEST(ChannelTrace, EscapesWhatWouldSplitARecordOrAField)
{
    const struct
    {
        std::string field, escaped;
    } cases[] = {
        {"plain <xml a=\"1\"/>", "plain <xml a=\"1\"/>"},
        {"a\tb", "a\\tb"},
        {"a\nb\r\n", "a\\nb\\r\\n"},
        {"C:\\saves\\n", "C:\\\\saves\\\\n"},
        {"", ""},
        {"gr\xc3\xbc\xc3\x9f", "gr\xc3\xbc\xc3\x9f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChannelTrace::escaped(c.field), c.escaped) << c.field;
    EXPECT_EQ(ChannelTrace::line(42, "command", {"quit", ""}), "trace\t42\tcommand\tquit\t\n");
}

} // namespace

TEST(CommandChannelWithoutPlayer, CallsBeforeThePlayerIsThereAreHeardByNobody)
{
    RecordingPlayer player;
    MemoryStorage storage;
    Lines warnings;
    GameCommandChannel channel(storage, [&](const std::string& line) { warnings.push_back(line); });
    channel.movie().tellFocus(false);
    channel.connectPlayer(player);
    channel.movie().tellFocus(true);
    EXPECT_EQ(player.calls(), Lines{"notifyGame(gainedFocus)"});
    EXPECT_TRUE(warnings.empty());
}
