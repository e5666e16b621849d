#include "session/game_session.h"
#include "storage/data_folder_storage.h"
#include "tests/fakes/fake_display_modes.h"
#include "tests/fakes/fake_player_windows.h"
#include "tests/fakes/fake_screen_saver.h"
#include "tests/fakes/fake_session_parts.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Mode = FakeDisplayModes::Mode;
using Steps = std::vector<std::string>;
using StartResult = GameSession::StartResult;
using State = GameWindow::State;

const Mode Desktop{1280, 1024, 32, 60};
const Mode GameMode{1024, 768, 32, 60};
const std::string Folder = "/home/p/.local/share/Orvanta Games/Quillmoor";

/// A whole session over recording fakes: the window, the display, the screen saver, the
/// player and the program around the session note their steps in one log; the player keeps
/// every document the session sends.
struct Rig
{
    explicit Rig(GameStorage* storageInUse = nullptr, Mode desktop = Desktop, bool saverOn = true)
        : storage(storageInUse ? *storageInUse : memory)
    {
        display.setCurrent(desktop);
        display.modes = {desktop, GameMode};
        saver.enabled = saverOn;
        windows.add("frame", false);
        windows.add("input", true);
    }

    Mode mode() const
    {
        return {display.current.width, display.current.height, display.current.depth,
                display.current.refresh};
    }

    Steps calls() const { return host.recorder.calls(); }
    FakeGameWindow& window() { return host.fakeWindow; }

    /// Running, fullscreen, every log emptied.
    void started()
    {
        ASSERT_EQ(session.start(), StartResult::Running);
        log.clear();
        host.recorder.documents.clear();
    }

    /// The focus lost (the window minimized out of fullscreen), then the user brings the game
    /// back: the focus first, while the window is still minimized, then the window restored
    /// (the change not yet handed in).
    void restoredAfterFocusLoss()
    {
        session.applicationActivated(false);
        session.applicationActivated(true);
        window().windowState = State::Normal;
    }

    void raise(const std::string& command, const std::string& args = {})
    {
        host.recorder.raise(command, args);
    }

    Steps log;
    FakeScreenSaver saver{log};
    FakeDisplayModes display{&log};
    FakePlayerWindows windows{log};
    FakeSessionHost host{log, windows};
    MemoryStorage memory;
    GameStorage& storage;
    GameSession session{host, {display, saver, storage}, "/opt/quillmoor"};
};

bool contains(const Steps& steps, const std::string& step)
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

std::string request(const Mode& mode)
{
    return "display request " + FakeDisplayModes::describe(mode);
}

/// Where a step stands in a log; the log's size when it is not there.
std::size_t indexOf(const Steps& steps, const std::string& step)
{
    return static_cast<std::size_t>(std::find(steps.begin(), steps.end(), step) - steps.begin());
}

TEST(GameSession, StartsFullscreenWithTheSavesAndTheLogInTheDataFolder)
{
    Rig rig;
    EXPECT_EQ(rig.session.start(), StartResult::Running);
    EXPECT_TRUE(rig.session.fullScreen());
    EXPECT_EQ(rig.mode(), GameMode);
    EXPECT_EQ(rig.memory.folder, Folder);
    EXPECT_EQ(rig.host.logFolder, Folder);
    EXPECT_FALSE(rig.saver.enabled);
    EXPECT_EQ(rig.host.recorder.movie, "/opt/quillmoor/QLMR.swf");
    EXPECT_FALSE(rig.host.recorder.allowFullScreen);
    EXPECT_EQ(rig.calls(), Steps{"SwitchFullscreenMarker(true)"});
    EXPECT_EQ(rig.window().titleBar, false);
    EXPECT_TRUE(contains(rig.log, "inhibit"));
}

// The orders the start's steps rely on, and one size for the window: the fullscreen entry's.
TEST(GameSession, StartKeepsTheOrdersItsStepsRelyOn)
{
    Rig rig;
    ASSERT_EQ(rig.session.start(), StartResult::Running);
    const Steps& log = rig.log;
    const auto at = [&](const std::string& step) {
        const std::size_t index = indexOf(log, step);
        EXPECT_LT(index, log.size()) << step << " never ran";
        return index;
    };
    const auto before = [&](const std::string& first, const std::string& then) {
        EXPECT_LT(at(first), at(then)) << first << " must come before " << then;
    };
    // The screen saver first; the display checked before the caption and any window step.
    EXPECT_EQ(at("saver off"), 1u);
    before("display query", "caption Quillmoor");
    before("caption Quillmoor", "instance test: alone");
    // Nothing of the data folder or the player before the instance test.
    before("instance test: alone", "data folder of Quillmoor");
    before("instance test: alone", "player made");
    // Every command of the movie finds the folder and the log there.
    before("make folder " + Folder, "movie /opt/quillmoor/QLMR.swf");
    before("log into " + Folder, "movie /opt/quillmoor/QLMR.swf");
    // The title bar's allowance is known before the first presentation sizes the window.
    before("title bar height", "outerHeight 798");
    before("movie /opt/quillmoor/QLMR.swf", "titleBar off");
    // The movie hears fullscreen once the window is in it, and the player placed.
    before("fullScreenState on", "call SwitchFullscreenMarker(true)");
    before("placePlayer 0,0 1024x768", "call SwitchFullscreenMarker(true)");
    // The input rules go in front of the player's window once it exists.
    before("movie /opt/quillmoor/QLMR.swf", "hook input");
    EXPECT_EQ(log.back(), "inhibit");
    EXPECT_EQ(std::count(log.begin(), log.end(), "outerWidth 1024"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "outerHeight 798"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "placePlayer 0,0 1024x768"), 1);
}

TEST(GameSession, AFolderThatCannotBeMadeIsReportedAndTheStartGoesOn)
{
    Rig rig;
    rig.host.folderMade = false;
    EXPECT_EQ(rig.session.start(), StartResult::Running);
    const auto made = std::find(rig.log.begin(), rig.log.end(), "make folder " + Folder);
    ASSERT_NE(made, rig.log.end());
    ASSERT_LT(made + 2, rig.log.end());
    EXPECT_EQ(*(made + 1), "warn session: the data folder " + Folder + " could not be made");
    EXPECT_EQ(*(made + 2), "log into " + Folder);
    EXPECT_EQ(rig.memory.folder, Folder);
}

TEST(GameSession, EarlyEndsRunNoLaterStepAndHandTheScreenSaverBack)
{
    struct Case
    {
        const char* name;
        Mode desktop;
        bool saverOn;
        bool anotherInstance;
        StartResult result;
        Steps steps;
    } cases[] = {
        {"portrait display",
         {768, 1024, 32, 60},
         true,
         false,
         StartResult::PortraitDisplay,
         {"saver isActive", "saver off", "display query",
          "message This game does not support portrait mode resolutions. Please set your "
          "monitor to Landscape mode and restart the game. | Resolution Issue",
          "saver on"}},
        {"another game running",
         Desktop,
         true,
         true,
         StartResult::AnotherInstance,
         {"saver isActive", "saver off", "display query", "caption Quillmoor",
          "instance test: another runs", "saver on"}},
        {"another game running, the screen saver off",
         Desktop,
         false,
         true,
         StartResult::AnotherInstance,
         {"saver isActive", "display query", "caption Quillmoor", "instance test: another runs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(nullptr, c.desktop, c.saverOn);
        rig.host.anotherRuns = c.anotherInstance;
        EXPECT_EQ(rig.session.start(), c.result);
        EXPECT_EQ(rig.log, c.steps);
        EXPECT_EQ(rig.saver.enabled, c.saverOn);
        // No player, no data folder, no change of the display, no inhibition.
        EXPECT_FALSE(rig.host.playerMade);
        EXPECT_TRUE(rig.memory.folder.empty());
        EXPECT_EQ(rig.mode(), c.desktop);
    }
}

TEST(GameSession, ACommandWalksDownToTheStorageAndItsAnswerComesBack)
{
    Rig rig;
    rig.started();
    rig.raise("SaveLevelData", "amy|<level n=\"2\"/>|dropped");
    rig.raise("LoadLevelData", "amy");
    rig.raise("GetPlayerList");
    rig.raise("ReadHighScores");

    EXPECT_EQ(rig.memory.profiles.at("amy"), "<level n=\"2\"/>\r\n");
    EXPECT_EQ(rig.calls(), (Steps{"LevelLoadComplete(<level n=\"2\"/>\r\n)",
                                  "PlayerLoadComplete(amy)", "HSReadComplete(default scores)"}));
}

// Each saving command, failing on a full disk, tells the player through the window and the log
// what was not saved; the movie hears exactly what it hears of a save that went through.
TEST(GameSession, AFailedSaveIsToldInTheWindowAndTheLogAndTheMovieHearsNothingOfIt)
{
    struct Case
    {
        const char* command;
        const char* args;
        const char* notice;
    };
    const std::string where = " (Orvanta Games/Quillmoor on /home).";
    const Case cases[] = {
        {"SaveLevelData", "amy|<level/>", "Your progress could not be saved"},
        {"CreatePlayer", "amy", "The new player could not be saved"},
        {"DeletePlayer", "amy", "The player could not be deleted"},
        {"SaveHighScores", "<highscores/>", "The high scores could not be saved"},
        {"WriteConfigData", "volume=3", "Your settings could not be saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Rig rig;
        rig.started();
        rig.memory.profiles["amy"] = "old\r\n";
        rig.memory.failure = SaveOutcome::failedBy(SaveCause::DiskFull, Folder, "/home");
        rig.raise(c.command, c.args);
        const std::string line = std::string(c.notice) + ": the disk is full" + where;
        EXPECT_EQ(rig.host.saveNotice, line);
        EXPECT_TRUE(contains(rig.log, "warn saves: " + line));
        EXPECT_EQ(rig.calls(), Steps{});
        EXPECT_EQ(rig.memory.profiles.at("amy"), "old\r\n");

        // Room again: the next save of the same kind takes the notice away.
        rig.memory.failure.reset();
        rig.raise(c.command, c.args);
        EXPECT_EQ(rig.host.saveNotice, "");
        EXPECT_TRUE(contains(rig.log, "save notice hidden"));
        EXPECT_EQ(rig.calls(), Steps{});
    }
}

TEST(GameSession, ADismissedNoticeGoesAndARefusedNameShowsNone)
{
    Rig rig;
    rig.started();
    rig.memory.failure = SaveOutcome::refused();
    rig.raise("SaveLevelData", "../evil|x");
    EXPECT_EQ(rig.host.saveNotice, "");
    EXPECT_FALSE(contains(rig.log, "save notice hidden"));

    rig.memory.failure = SaveOutcome::failedBy(SaveCause::ReadOnly, Folder, "/home");
    rig.raise("SaveHighScores", "<highscores/>");
    ASSERT_NE(rig.host.saveNotice, "");
    rig.session.dismissSaveNotice();
    EXPECT_EQ(rig.host.saveNotice, "");
    // The same trouble again stays quiet once the player has closed it; the log still has it.
    rig.log.clear();
    rig.raise("SaveHighScores", "<highscores/>");
    EXPECT_EQ(rig.host.saveNotice, "");
    EXPECT_EQ(rig.log.size(), 1u);
}

TEST(GameSession, GameFullscrnSwitchesBothWaysAndIgnoresThePresentationInForce)
{
    Rig rig;
    rig.started();

    rig.raise("game_fullscrn", "false");
    EXPECT_FALSE(rig.session.fullScreen());
    EXPECT_EQ(rig.mode(), Desktop);
    rig.raise("game_fullscrn", "false");
    rig.raise("game_fullscrn", "true");
    EXPECT_TRUE(rig.session.fullScreen());
    EXPECT_EQ(rig.mode(), GameMode);
    rig.raise("game_fullscrn", "true");
    for (const char* other : {"TRUE", "False", "1", "", " false", "true "})
        rig.raise("game_fullscrn", other);
    EXPECT_TRUE(rig.session.fullScreen());

    EXPECT_EQ(rig.calls(),
              (Steps{"SwitchFullscreenMarker(false)", "SwitchFullscreenMarker(true)"}));
}

TEST(GameSession, WindowedPlayOnASmallDesktopStaysFullscreenWithTheMessage)
{
    Rig rig(nullptr, {1366, 768, 32, 60});
    rig.started();
    rig.raise("game_fullscrn", "false");
    EXPECT_TRUE(rig.session.fullScreen());
    EXPECT_EQ(rig.log, (Steps{"message Your current screen resolution does not support windowed "
                              "mode gameplay. | Quillmoor",
                              "call SwitchFullscreenMarker(true)"}));
}

TEST(GameSession, FocusAwayHandsTheDisplayBackAndTheRestoredWindowTakesFullscreenUpOnce)
{
    Rig rig;
    rig.started();

    rig.session.applicationActivated(false);
    EXPECT_EQ(rig.mode(), Desktop);
    EXPECT_EQ(rig.window().windowState, State::Minimized);
    EXPECT_TRUE(contains(rig.log, "uninhibit"));

    // Back while still minimized: only the notice; the display stays the user's.
    rig.session.applicationActivated(true);
    rig.session.windowChanged();
    EXPECT_EQ(rig.mode(), Desktop);

    // The user restores the window.
    rig.window().windowState = State::Normal;
    rig.session.windowChanged();
    EXPECT_EQ(rig.mode(), GameMode);
    const auto requests = rig.display.requests.size();
    rig.session.windowChanged();
    rig.session.applicationActivated(true);
    EXPECT_EQ(rig.display.requests.size(), requests);

    EXPECT_EQ(rig.calls(), (Steps{"notifyGame(lostFocus)", "notifyGame(gainedFocus)",
                                  "SwitchFullscreenMarker(true)", "notifyGame(gainedFocus)"}));
}

// A change of the window's size or state takes fullscreen up again only in the normal state,
// only after a focus loss minimized the window out of it, and only once the game has the focus
// again: a window system may report the window normal for a moment after the minimize, and the
// display must not switch back under the program the user went to.
TEST(GameSession, AWindowChangeTakesFullscreenUpOnlyInTheNormalStateAfterAFocusLossWithTheFocusBack)
{
    struct Row
    {
        State state;
        bool focusLost;
        bool focusBack;
        bool retaken;
    };
    const Row rows[] = {
        {State::Normal, true, true, true},       {State::Normal, true, false, false},
        {State::Normal, false, false, false},    {State::Minimized, true, true, false},
        {State::Minimized, false, false, false}, {State::Maximized, true, true, false},
        {State::Maximized, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "state " << static_cast<int>(row.state) << ", focus lost " << row.focusLost
                     << ", back " << row.focusBack);
        Rig rig;
        rig.started();
        if (row.focusLost)
            rig.session.applicationActivated(false);
        // Back while the window is still minimized: the notice only.
        if (row.focusBack)
            rig.session.applicationActivated(true);
        rig.window().windowState = row.state;
        rig.log.clear();

        rig.session.windowChanged();

        EXPECT_EQ(contains(rig.log, request(GameMode)), row.retaken);
        EXPECT_EQ(rig.log.back(), "placePlayer 0,0 1024x768");
    }
}

// A window system that reports a change of the window at once, inside the switch that caused
// it, must not start a second switch: its query would find the game's mode and take it for the
// user's.
TEST(GameSession, AChangeReportedDuringTheReturnToFullscreenOnlyPlacesThePlayer)
{
    Rig rig;
    rig.started();
    rig.restoredAfterFocusLoss();
    // One at a time, so that a fault shows as a wrong result rather than as endless recursion.
    bool inChange = false;
    rig.window().duringStep = [&](const std::string& step) {
        if (inChange ||
            (step != "outerWidth" && step != "outerHeight" && step != "fullScreenState"))
            return;
        inChange = true;
        rig.session.windowChanged();
        inChange = false;
    };
    rig.display.requests.clear();

    rig.session.windowChanged();

    ASSERT_EQ(rig.display.requests.size(), 1u);
    EXPECT_EQ(rig.mode(), GameMode);
    // The desktop is still the mode to go back to.
    rig.window().duringStep = nullptr;
    rig.raise("game_fullscrn", "false");
    EXPECT_EQ(rig.mode(), Desktop);
}

TEST(GameSession, ClosingHandsTheDisplayBackThenTheScreenSaverAndLetsTheFocusGo)
{
    Rig rig;
    rig.started();
    rig.session.closeRequested();
    EXPECT_EQ(rig.log, (Steps{request(Desktop), "saver on"}));
    EXPECT_EQ(rig.mode(), Desktop);
    EXPECT_TRUE(rig.saver.enabled);
    // The focus rules have let go: a deactivation now changes nothing.
    rig.log.clear();
    rig.session.applicationActivated(false);
    EXPECT_TRUE(rig.log.empty());
}

TEST(GameSession, AFailedPlayerLetsTheFocusGoAndHandsTheScreenSaverBack)
{
    Rig rig;
    rig.started();
    rig.session.playerFailed();
    EXPECT_EQ(rig.log, Steps{"saver on"});
    // Hiding the window for the message is no focus change for the game.
    rig.session.applicationActivated(false);
    EXPECT_EQ(rig.log, Steps{"saver on"});
}

TEST(GameSession, KeepsTheSystemAwakeOnlyWhileTheGameIsInFront)
{
    Rig rig;
    rig.started();
    rig.session.keepAwakeTick();
    rig.session.applicationActivated(false);
    rig.log.clear();
    rig.session.keepAwakeTick();
    rig.session.applicationActivated(true);
    rig.session.keepAwakeTick();
    EXPECT_EQ(rig.log, (Steps{"call notifyGame(gainedFocus)", "inhibit", "idle reset"}));
}

TEST(GameSession, QuitAndShowSurveyEndAtOnceAfterTheirOwnSteps)
{
    struct Case
    {
        const char* command;
        Steps steps;
    } cases[] = {
        {"quit", {request(Desktop), "saver on", "end 0"}},
        // The display stays as the game had it.
        {"ShowSurvey", {"saver on", "end 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Rig rig;
        rig.started();
        rig.raise(c.command);
        EXPECT_EQ(rig.log, c.steps);
    }
}

// The player's process dies, or the player breaks under the movie: the movie starts again and
// hears where it is, as the first one did at its start, with nothing else changed.
TEST(GameSession, AMovieThatStopsStartsAgainAndHearsWhereItIs)
{
    struct Case
    {
        const char* name;
        bool windowed;
        bool focusAway;
        Steps told;
    } cases[] = {
        {"fullscreen, in front",
         false,
         false,
         {"SwitchFullscreenMarker(true)", "notifyGame(gainedFocus)"}},
        {"windowed, in front",
         true,
         false,
         {"SwitchFullscreenMarker(false)", "notifyGame(gainedFocus)"}},
        // Minimized out of fullscreen: fullscreen is what the game comes back to.
        {"fullscreen, another program in front",
         false,
         true,
         {"SwitchFullscreenMarker(true)", "notifyGame(lostFocus)"}},
        {"windowed, another program in front",
         true,
         true,
         {"SwitchFullscreenMarker(false)", "notifyGame(lostFocus)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.started();
        if (c.windowed)
            rig.raise("game_fullscrn", "false");
        if (c.focusAway)
            rig.session.applicationActivated(false);
        const Mode shown = rig.mode();
        const State state = rig.window().windowState;
        rig.log.clear();
        rig.host.recorder.documents.clear();

        rig.host.recorder.stop("the player's renderer ended");

        EXPECT_EQ(rig.host.recorder.restarts, 1);
        EXPECT_EQ(rig.log.front(), "warn session: the player's renderer ended; starting the "
                                   "movie again");
        // Started again first, so that the notices are the new movie's.
        EXPECT_LT(indexOf(rig.log, "movie started again"),
                  indexOf(rig.log, "call " + c.told.front()));
        EXPECT_EQ(rig.calls(), c.told);
        EXPECT_EQ(rig.mode(), shown);
        EXPECT_EQ(rig.window().windowState, state);
        EXPECT_EQ(rig.session.fullScreen(), !c.windowed);
        // The channel still answers the new movie.
        rig.raise("ReadConfigData");
        EXPECT_EQ(rig.host.recorder.lastCall(), "ConfigDataReadComplete(default config)");
    }
}

TEST(GameSession, AMovieThatKeepsStoppingEndsTheGameWithAMessage)
{
    struct Case
    {
        const char* name;
        std::vector<std::int64_t> stopsAtMs;
        int restarts;
        bool ends;
    } cases[] = {
        {"three within a minute", {0, 1000, 2000}, 3, false},
        {"the fourth within a minute", {0, 1000, 2000, 59'000}, 3, true},
        // A stop older than a minute no longer counts.
        {"four, spread over more than a minute", {0, 1000, 2000, 60'001}, 4, false},
        {"five, the last four within a minute", {0, 70'000, 71'000, 72'000, 73'000}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        std::int64_t now = 0;
        rig.session.setClock([&] { return now; });
        rig.started();

        for (const std::int64_t at : c.stopsAtMs) {
            now = at;
            rig.host.recorder.stop("the player broke");
        }

        EXPECT_EQ(rig.host.recorder.restarts, c.restarts);
        EXPECT_EQ(contains(rig.log, "end with message The game had to stop: its player kept "
                                    "ending unexpectedly."),
                  c.ends);
        // The stops within the last minute, counted.
        EXPECT_EQ(contains(rig.log, "warn session: the player broke 4 times within a minute "
                                    "(last: the player broke)"),
                  c.ends);
    }
}

TEST(GameSession, AMovieThatStopsWhileTheGameEndsIsNotStartedAgain)
{
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closing" : "the player failed");
        Rig rig;
        rig.started();
        if (closed)
            rig.session.closeRequested();
        else
            rig.session.playerFailed();
        rig.host.recorder.documents.clear();

        rig.host.recorder.stop("the player's renderer ended");

        EXPECT_EQ(rig.host.recorder.restarts, 0);
        EXPECT_TRUE(rig.host.recorder.documents.empty());
    }
}

TEST(GameSessionDeathTest, NothingTheGameSentAfterQuitOrShowSurveyRuns)
{
    for (const char* ending : {"quit", "ShowSurvey"}) {
        QTemporaryDir saves;
        ASSERT_TRUE(saves.isValid());
        const auto play = [&] {
            DataFolderStorage disk;
            Rig rig(&disk);
            rig.host.reallyEnd = true;
            if (rig.session.start() != StartResult::Running)
                return;
            disk.useFolder(saves.path().toStdString());
            rig.log.clear();
            // One batch from the movie: a save, the end, and a save queued behind it.
            rig.raise("SaveLevelData", "amy|1");
            rig.raise(ending);
            rig.raise("SaveLevelData", "bob|2");
            std::fprintf(stderr, "the queued command ran\n");
            std::_Exit(3);
        };
        const std::string steps = std::string(ending) == "quit"
                                      ? "display request 1280x1024 32bit 60Hz\n.*saver on\nend 0"
                                      : "saver on\nend 0";
        EXPECT_EXIT(play(), ::testing::ExitedWithCode(0), steps) << ending;
        // The save before the end is on disk; the one behind it never ran.
        const QString files = QDir(saves.path())
                                  .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)
                                  .join(u' ');
        EXPECT_TRUE(files.contains(QStringLiteral("amy"), Qt::CaseInsensitive))
            << ending << ": " << files.toStdString();
        EXPECT_FALSE(files.contains(QStringLiteral("bob"), Qt::CaseInsensitive))
            << ending << ": " << files.toStdString();
    }
}

} // namespace
