#include "shell/host_lifecycle.h"
#include "tests/fakes/fake_display_modes.h"
#include "tests/fakes/fake_focus_host.h"
#include "tests/fakes/fake_host_window.h"
#include "tests/fakes/fake_player_windows.h"
#include "tests/fakes/fake_screen_saver.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Mode = FakeDisplayModes::Mode;
using Steps = std::vector<std::string>;
using LoadResult = HostLifecycle::LoadResult;

const Mode Desktop{1280, 1024, 32, 60};
const Mode GameMode{1024, 768, 32, 60};
const std::string Folder = "/home/p/.local/share/Orvanta Games/Quillmoor";

/// The program around the start and the end: every call lands in the shared log.
class FakeShell : public LifecycleShell
{
public:
    explicit FakeShell(Steps& log, PlayerWindows& windows) : m_log(log), m_windows(windows) {}

    bool previousInstanceRunning() override
    {
        m_log.push_back(anotherInstance ? "instance test: another runs" : "instance test: alone");
        return anotherInstance;
    }
    void setCaption(const std::string& caption) override { m_log.push_back("caption " + caption); }
    std::string dataFolderPath(const std::string& gameTitle) override
    {
        m_log.push_back("data folder of " + gameTitle);
        return Folder;
    }
    int systemCaptionHeight() override
    {
        m_log.push_back("caption metric");
        return 23;
    }
    bool makeSureDirectoryPathExists(const std::string& path) override
    {
        m_log.push_back("make folder " + path);
        return folderCanBeMade;
    }
    void useSaveFolder(const std::string& path) override { m_log.push_back("saves in " + path); }
    std::string applicationFolder() override { return "/opt/quillmoor"; }
    void setMovie(const std::string& path) override
    {
        m_log.push_back("movie " + path);
        if (onMovie)
            onMovie();
    }
    void setAllowFullScreen(const std::string& value) override
    {
        m_log.push_back("allowFullScreen " + value);
    }
    PlayerWindows& playerWindows() override { return m_windows; }
    void warn(const std::string& text) override { m_log.push_back("warn " + text); }
    void endAtOnce(int status) override { m_log.push_back("end " + std::to_string(status)); }

    bool anotherInstance = false;
    bool folderCanBeMade = true;
    /// Runs as the movie is assigned: the game's first commands may arrive from here.
    std::function<void()> onMovie;

private:
    Steps& m_log;
    PlayerWindows& m_windows;
};

// Every layer the start and the end reach, real logic over recording fakes, one log.
struct Rig
{
    explicit Rig(Mode desktop = Desktop, bool saverOn = true)
    {
        display.setCurrent(desktop);
        display.modes = {desktop, GameMode};
        saver.enabled = saverOn;
        windows.add("frame", false);
        windows.add("input", true);
        focus.setFocusObserver(
            [this](bool hasFocus) { log.push_back(hasFocus ? "focus in" : "focus out"); });
    }

    Steps log;
    FakeScreenSaver saver{log};
    FakeDisplayModes display{&log};
    FakeHostWindow window{log};
    FakeFocusHost focusHost{log};
    FakePlayerWindows windows{log};
    FakeShell shell{log, windows};
    PresentationState state;
    ScreenSaverControls screenSaver{saver};
    modChangeRes resolution{display, state,
                            [this](const std::string& text, const std::string& caption) {
                                log.push_back("message " + caption + ": " + text);
                            }};
    Presentation presentation{state, resolution, window,
                              [this](const std::string& fnName, const std::string& fnArg) {
                                  log.push_back("call " + fnName + "(" + fnArg + ")");
                                  return true;
                              },
                              [this](const std::string& text, const std::string& caption) {
                                  log.push_back("message " + caption + ": " + text);
                              }};
    FocusControls focus{focusHost};
    RightClickModule2 rightClick{focusHost, focus};
    HostLifecycle lifecycle{
        shell,
        {1024, 768, "Quillmoor", "https://survey.example/q"},
        {state, screenSaver, resolution, presentation, window, focus, rightClick}};
};

std::string request(const Mode& mode)
{
    return "display request " + FakeDisplayModes::describe(mode);
}

const Steps StartSteps = {
    // The screen saver, the portrait check, the focus hook, the caption, the instance test.
    "saver isActive", "saver off", "display query", "focus in", "caption Quillmoor",
    "instance test: alone",
    // The data folder and the caption allowance, the folder made and handed to the saves.
    "data folder of Quillmoor", "caption metric", "make folder " + Folder, "saves in " + Folder,
    // The size, the movie, the size again.
    "outerWidth 1024", "outerHeight 768", "movie /opt/quillmoor/QLMR.swf", "allowFullScreen False",
    "outerWidth 1024", "outerHeight 768",
    // Fullscreen.
    "display query", request(GameMode), "style 0x160F0000", "redrawFrame", "outerWidth 1024",
    "outerHeight 798", "move 0,0", "fullScreenState on", "placePlayer 0,0 1024x768",
    "call SwitchFullscreenMarker(true)",
    // The placement, the player sized, the input filter.
    "outerWidth 1024", "outerHeight 798", "move 0,0", "placePlayer 0,0 1024x768", "ask frame",
    "ask input", "hook input"};

TEST(HostLifecycle, StartRunsEveryStepInItsOrder)
{
    Rig rig;
    EXPECT_EQ(rig.lifecycle.Form_Load(), LoadResult::Running);
    EXPECT_EQ(rig.log, StartSteps);
    EXPECT_TRUE(rig.focus.hooked());
    EXPECT_TRUE(rig.state.fullScreen);
    EXPECT_EQ(rig.state.CaptionHeight, 30);
    EXPECT_EQ(rig.lifecycle.SaveFolder(), Folder);
}

TEST(HostLifecycle, TheMovieFindsEverythingItsCommandsNeedSet)
{
    Rig rig;
    std::string seen;
    rig.shell.onMovie = [&] {
        seen = std::string(rig.state.fullScreen ? "fullscreen" : "windowed") + " caption " +
               std::to_string(rig.state.CaptionHeight) + " game " +
               std::to_string(rig.state.GameWidth) + "x" + std::to_string(rig.state.GameHeight) +
               " saves " + rig.lifecycle.SaveFolder() + " survey " + rig.lifecycle.SurveyAddress();
    };
    ASSERT_EQ(rig.lifecycle.Form_Load(), LoadResult::Running);
    EXPECT_EQ(seen, "fullscreen caption 30 game 1024x768 saves " + Folder +
                        " survey https://survey.example/q");
}

TEST(HostLifecycle, WindowedPlayAskedForByTheMovieBeforeTheFirstPresentationIsKept)
{
    Rig rig;
    rig.shell.onMovie = [&] { rig.state.fullScreen = false; };
    ASSERT_EQ(rig.lifecycle.Form_Load(), LoadResult::Running);
    // Windowed play on a desktop larger than the game: the user's mode, a title bar, "false";
    // then the placement, the player and the input filter as ever.
    const Steps afterMovie(rig.log.begin() + 16, rig.log.end());
    EXPECT_EQ(
        afterMovie,
        (Steps{request(Desktop), "fullScreenState off", "style 0x16CF0000", "redrawFrame",
               "outerWidth 1024", "outerHeight 798", "placePlayer 0,0 1024x768",
               "call SwitchFullscreenMarker(false)", "outerWidth 1024", "outerHeight 798",
               "move 0,0", "placePlayer 0,0 1024x768", "ask frame", "ask input", "hook input"}));
    EXPECT_FALSE(rig.state.fullScreen);
}

TEST(HostLifecycle, AFolderThatCannotBeMadeIsReportedAndTheStartGoesOn)
{
    Rig rig;
    rig.shell.folderCanBeMade = false;
    EXPECT_EQ(rig.lifecycle.Form_Load(), LoadResult::Running);
    const Steps expectedHead(StartSteps.begin(), StartSteps.begin() + 9);
    ASSERT_GT(rig.log.size(), 10u);
    EXPECT_EQ(Steps(rig.log.begin(), rig.log.begin() + 9), expectedHead);
    EXPECT_EQ(rig.log[9], "warn the data folder " + Folder + " could not be made");
    EXPECT_EQ(rig.log[10], "saves in " + Folder);
}

TEST(HostLifecycle, EarlyEndsRunNoLaterStepAndHandTheScreenSaverBack)
{
    struct Case
    {
        const char* name;
        Mode desktop;
        bool saverOn;
        bool anotherInstance;
        LoadResult result;
        Steps steps;
        bool hooked;
    } cases[] = {
        {"portrait display",
         {768, 1024, 32, 60},
         true,
         false,
         LoadResult::PortraitDisplay,
         {"saver isActive", "saver off", "display query",
          "message Resolution Issue: This game does not support portrait mode resolutions. "
          "Please set your monitor to Landscape mode and restart the game.",
          "saver on"},
         false},
        {"another game running",
         Desktop,
         true,
         true,
         LoadResult::AnotherInstance,
         {"saver isActive", "saver off", "display query", "focus in", "caption Quillmoor",
          "instance test: another runs", "saver on"},
         true},
        {"another game running, the screen saver off",
         Desktop,
         false,
         true,
         LoadResult::AnotherInstance,
         {"saver isActive", "display query", "focus in", "caption Quillmoor",
          "instance test: another runs"},
         true},
    };
    for (const Case& c : cases) {
        Rig rig(c.desktop, c.saverOn);
        rig.shell.anotherInstance = c.anotherInstance;
        EXPECT_EQ(rig.lifecycle.Form_Load(), c.result) << c.name;
        EXPECT_EQ(rig.log, c.steps) << c.name;
        EXPECT_EQ(rig.saver.enabled, c.saverOn) << c.name;
        EXPECT_EQ(rig.focus.hooked(), c.hooked) << c.name;
        EXPECT_TRUE(rig.lifecycle.SaveFolder().empty()) << c.name;
    }
}

TEST(HostLifecycle, ClosingHandsTheDisplayBackThenTheScreenSaverAndLetsTheFocusGo)
{
    Rig rig;
    ASSERT_EQ(rig.lifecycle.Form_Load(), LoadResult::Running);
    rig.log.clear();
    rig.lifecycle.Form_QueryUnload();
    EXPECT_EQ(rig.log, (Steps{request(Desktop), "saver on"}));
    EXPECT_TRUE(rig.focus.hooked());
    rig.log.clear();
    rig.lifecycle.Form_Unload();
    // The second hand-back leaves the setting as the first did.
    EXPECT_EQ(rig.log, Steps{"saver on"});
    EXPECT_FALSE(rig.focus.hooked());
    EXPECT_TRUE(rig.saver.enabled);
}

TEST(HostLifecycle, QuitAndShowSurveyEndAtOnceAfterTheirOwnSteps)
{
    struct Case
    {
        const char* name;
        void (HostLifecycle::*command)();
        Steps steps;
    } cases[] = {
        {"quit", &HostLifecycle::quit, {request(Desktop), "saver on", "end 0"}},
        // The display stays as the game had it.
        {"ShowSurvey", &HostLifecycle::showSurvey, {"saver on", "end 0"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        ASSERT_EQ(rig.lifecycle.Form_Load(), LoadResult::Running);
        rig.log.clear();
        (rig.lifecycle.*c.command)();
        EXPECT_EQ(rig.log, c.steps) << c.name;
        // No closing step: the focus rules stay hooked.
        EXPECT_TRUE(rig.focus.hooked()) << c.name;
    }
}

} // namespace
