#include "bridge/storage/data_folder_storage.h"
#include "shell/game_session.h"
#include "tests/fakes/fake_display_modes.h"
#include "tests/fakes/fake_host_window.h"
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
using LoadResult = HostLifecycle::LoadResult;
using State = HostWindow::State;

const Mode Desktop{1280, 1024, 32, 60};
const Mode GameMode{1024, 768, 32, 60};

/// A whole session over recording fakes: the window, the display and the screen saver note
/// their steps in one log; the player keeps every document the session sends.
struct Rig
{
    explicit Rig(GameStorage* storageInUse = nullptr)
        : storage(storageInUse ? *storageInUse : memory)
    {
        display.setCurrent(Desktop);
        display.modes = {Desktop, GameMode};
        saver.enabled = true;
        windows.add("input", true);
    }

    Mode mode() const
    {
        return {display.current.dmPelsWidth, display.current.dmPelsHeight,
                display.current.dmBitsPerPel, display.current.dmDisplayFrequency};
    }

    Steps calls() const { return host.recorder.calls(); }

    /// Running, fullscreen, every log emptied.
    void started()
    {
        ASSERT_EQ(session.start(), LoadResult::Running);
        log.clear();
        host.recorder.documents.clear();
    }

    /// Minimized out of fullscreen by a focus loss, then restored by the user (the change not
    /// yet handed in).
    /// The focus lost (the window minimized out of fullscreen), then the user brings the game
    /// back: the focus first, while the window is still minimized, then the window restored.
    void restoredAfterFocusLoss()
    {
        session.applicationActivated(false);
        session.applicationActivated(true);
        window.windowState = State::Normal;
    }

    void raise(const std::string& command, const std::string& args = {})
    {
        host.recorder.raise(command, args);
    }

    Steps log;
    FakeScreenSaver saver{log};
    FakeDisplayModes display{&log};
    FakeHostWindow window{log};
    FakePlayerWindows windows{log};
    FakeSessionHost host{log, windows};
    FakeInstanceCheck instance;
    FakeDataFolder folder;
    MemoryStorage memory;
    GameStorage& storage;
    GameSession session{{host, window, display, saver, instance, folder, storage},
                        {1024, 768, "Quillmoor", "https://survey.example/q"},
                        "/opt/quillmoor"};
};

bool contains(const Steps& steps, const std::string& step)
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

TEST(GameSession, StartsTheMovieFullscreenInTheGameModeWithItsSavesInTheDataFolder)
{
    Rig rig;
    EXPECT_EQ(rig.session.start(), LoadResult::Running);

    EXPECT_EQ(rig.host.recorder.movie, "/opt/quillmoor/QLMR.swf");
    EXPECT_EQ(rig.host.recorder.allowFullScreen, "False");
    EXPECT_EQ(rig.mode(), GameMode);
    EXPECT_TRUE(rig.session.fullScreen());
    EXPECT_EQ(rig.calls(), Steps{"SwitchFullscreenMarker(true)"});
    EXPECT_EQ(rig.folder.inUse, "/home/p/.local/share/Orvanta Games/Quillmoor");
    EXPECT_EQ(rig.memory.folder, rig.folder.inUse);
    EXPECT_FALSE(rig.saver.enabled);
    EXPECT_TRUE(contains(rig.log, "caption Quillmoor"));
}

TEST(GameSession, AnotherGameRunningEndsTheStartBeforeThePlayer)
{
    Rig rig;
    rig.instance.anotherRuns = true;
    EXPECT_EQ(rig.session.start(), LoadResult::AnotherInstance);
    EXPECT_FALSE(rig.host.playerMade);
    EXPECT_TRUE(rig.folder.inUse.empty());
    EXPECT_EQ(rig.mode(), Desktop);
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
    rig.raise("game_fullscrn", "TRUE");

    EXPECT_EQ(rig.calls(),
              (Steps{"SwitchFullscreenMarker(false)", "SwitchFullscreenMarker(true)"}));
}

TEST(GameSession, FocusAwayHandsTheDisplayBackAndTheRestoredWindowTakesFullscreenUpOnce)
{
    Rig rig;
    rig.started();

    rig.session.applicationActivated(false);
    EXPECT_EQ(rig.mode(), Desktop);
    EXPECT_EQ(rig.window.windowState, State::Minimized);
    EXPECT_TRUE(rig.saver.enabled == false);

    // Back while still minimized: only the notice; the display stays the user's.
    rig.session.applicationActivated(true);
    rig.session.windowResized();
    EXPECT_EQ(rig.mode(), Desktop);

    // The user restores the window.
    rig.window.windowState = State::Normal;
    rig.session.windowResized();
    EXPECT_EQ(rig.mode(), GameMode);
    const auto requests = rig.display.requests.size();
    rig.session.windowResized();
    rig.session.applicationActivated(true);
    EXPECT_EQ(rig.display.requests.size(), requests);

    EXPECT_EQ(rig.calls(), (Steps{"notifyGame(lostFocus)", "notifyGame(gainedFocus)",
                                  "SwitchFullscreenMarker(true)", "notifyGame(gainedFocus)"}));
}

// A change of the window's size or state takes fullscreen up again only in the normal state,
// only after a focus loss minimized the window out of it, and only once the game has the focus
// again: a window system may report the window normal for a moment after the minimize, and the
// display must not switch back under the program the user went to.
TEST(GameSession, AResizeTakesFullscreenUpOnlyInTheNormalStateAfterAFocusLossWithTheFocusBack)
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
        rig.window.windowState = row.state;
        rig.log.clear();

        rig.session.windowResized();

        EXPECT_EQ(contains(rig.log, "display request " + FakeDisplayModes::describe(GameMode)),
                  row.retaken);
        EXPECT_EQ(rig.log.back(), "placePlayer 0,0 1024x768");
    }
}

TEST(GameSession, ARefusedReturnToFullscreenIsTriedAgainOnTheNextChange)
{
    Rig rig;
    rig.started();
    rig.restoredAfterFocusLoss();
    // Two refusals abandon the entry: the first is lived with, the second is not.
    rig.window.refuse("outerWidth");
    rig.window.refuse("placePlayer");
    rig.log.clear();

    rig.session.windowResized();
    EXPECT_TRUE(contains(rig.log, "warn session: fullscreen could not be taken up again"));
    EXPECT_EQ(rig.log.back(), "warn session: fullscreen could not be taken up again");

    rig.log.clear();
    rig.session.windowResized();
    EXPECT_TRUE(contains(rig.log, "fullScreenState on"));
    EXPECT_EQ(rig.log.back(), "placePlayer 0,0 1024x768");
}

TEST(GameSession, AResizeDeliveredDuringTheReturnToFullscreenOnlyPlacesThePlayer)
{
    Rig rig;
    rig.started();
    rig.restoredAfterFocusLoss();
    // As a window system that delivers a resize while the size is being changed (one at a
    // time, so that a fault shows as a wrong result rather than as endless recursion).
    bool inResize = false;
    rig.window.duringStep = [&](const std::string& step) {
        if (inResize ||
            (step != "outerWidth" && step != "outerHeight" && step != "fullScreenState"))
            return;
        inResize = true;
        rig.session.windowResized();
        inResize = false;
    };
    rig.display.requests.clear();

    rig.session.windowResized();

    ASSERT_EQ(rig.display.requests.size(), 1u);
    EXPECT_EQ(rig.mode(), GameMode);
    // The desktop is still the mode to go back to.
    rig.window.duringStep = nullptr;
    rig.raise("game_fullscrn", "false");
    EXPECT_EQ(rig.mode(), Desktop);
}

TEST(GameSession, ClosingHandsTheDisplayAndTheScreenSaverBack)
{
    Rig rig;
    rig.started();
    rig.session.closing();
    EXPECT_EQ(rig.mode(), Desktop);
    EXPECT_TRUE(rig.saver.enabled);
    // The focus rules have let go: a deactivation now changes nothing.
    rig.host.recorder.documents.clear();
    rig.session.applicationActivated(false);
    EXPECT_TRUE(rig.calls().empty());
}

TEST(GameSessionDeathTest, NothingTheGameSentAfterQuitOrShowSurveyRuns)
{
    for (const char* ending : {"quit", "ShowSurvey"}) {
        QTemporaryDir saves;
        ASSERT_TRUE(saves.isValid());
        const auto play = [&] {
            DataFolderStorage disk;
            Rig rig(&disk);
            rig.folder.inUse.clear();
            rig.host.reallyEnd = true;
            if (rig.session.start() != LoadResult::Running)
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
