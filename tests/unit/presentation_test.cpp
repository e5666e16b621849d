#include "presentation/presentation.h"
#include "tests/fakes/fake_display_modes.h"
#include "tests/fakes/fake_host_window.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Mode = FakeDisplayModes::Mode;
using Steps = std::vector<std::string>;
using State = HostWindow::State;

const Mode Desktop{1280, 1024, 32, 60};
const Mode GameMode{1024, 768, 32, 60};

// Every display step, window step, message and call to the movie lands in one log, in order.
struct Rig
{
    explicit Rig(Mode desktop = Desktop)
    {
        display.setCurrent(desktop);
        display.modes = {desktop, GameMode};
        EXPECT_TRUE(res.CheckPortraitMode());
        log.clear();
    }

    /// Fullscreen as startup leaves it, the log emptied.
    void startFullScreen()
    {
        state.fullScreen = true;
        EXPECT_TRUE(presentation.GoFullScreen());
        log.clear();
    }

    Steps log;
    PresentationState state{1024, 768, "Quillmoor", 30, false};
    FakeDisplayModes display{&log};
    FakeHostWindow window{log};
    int movieRefusals = 0;
    modChangeRes res{display, state, [this](const std::string& text, const std::string& caption) {
                         log.push_back("message " + text + " | " + caption);
                     }};
    Presentation presentation{state, res, window,
                              [this](const std::string& fnName, const std::string& fnArg) {
                                  const bool refused = movieRefusals > 0;
                                  movieRefusals -= refused ? 1 : 0;
                                  log.push_back("call " + fnName + "(" + fnArg + ")" +
                                                (refused ? " refused" : ""));
                                  return !refused;
                              },
                              [this](const std::string& text, const std::string& caption) {
                                  log.push_back("message " + text + " | " + caption);
                              }};
};

std::string request(const Mode& mode)
{
    return "display request " + FakeDisplayModes::describe(mode);
}

Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string Place = "placePlayer 0,0 1024x768";
const std::string TellTrue = "call SwitchFullscreenMarker(true)";
const std::string TellFalse = "call SwitchFullscreenMarker(false)";

// The fullscreen entry up to the first step whose refusal is lived with.
const Steps EnterHead = {"display query", request(GameMode), "style 0x160F0000", "redrawFrame"};
const Steps EnterGeometry = {"outerWidth 1024", "outerHeight 798", "move 0,0",
                             "fullScreenState on"};
const Steps EnterSteps = EnterHead + EnterGeometry + Steps{Place, TellTrue};

Steps leaveSteps(const Mode& desktop)
{
    return {request(desktop),
            "fullScreenState off",
            "style 0x16CF0000",
            "redrawFrame",
            "outerWidth 1024",
            "outerHeight 798",
            Place,
            TellFalse};
}

const Steps RefusalSteps = {"message Your current screen resolution does not support windowed "
                            "mode gameplay. | Quillmoor",
                            TellTrue};

} // namespace

TEST(GoFullScreen, GameModeThenTitleBarThenGeometryThenPlayerThenNotice)
{
    for (const bool displayTakesGameMode : {true, false}) {
        SCOPED_TRACE(displayTakesGameMode ? "display takes the game mode" : "display refuses it");
        Rig rig;
        if (!displayTakesGameMode)
            rig.display.modes = {Desktop};
        bool fullScreenWhenPlaced = false;
        rig.window.duringStep = [&](const std::string& step) {
            if (step == "placePlayer")
                fullScreenWhenPlaced = rig.state.fullScreen;
        };

        EXPECT_TRUE(rig.presentation.GoFullScreen());

        EXPECT_EQ(rig.log, EnterSteps);
        EXPECT_TRUE(rig.state.fullScreen);
        EXPECT_TRUE(fullScreenWhenPlaced);
    }
}

TEST(GoFullScreen, LivesWithTheFirstRefusalFromTheGeometryOnButNotASecond)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<std::string, int>> windowRefusals;
        int movieRefusals;
        Steps afterHead;
        bool completes;
    };
    const Row rows[] = {
        {"none", {}, 0, EnterGeometry + Steps{Place, TellTrue}, true},
        {"width", {{"outerWidth", 1}}, 0, {"outerWidth 1024 refused", Place, TellTrue}, true},
        {"height",
         {{"outerHeight", 1}},
         0,
         {"outerWidth 1024", "outerHeight 798 refused", Place, TellTrue},
         true},
        {"position",
         {{"move", 1}},
         0,
         {"outerWidth 1024", "outerHeight 798", "move 0,0 refused", Place, TellTrue},
         true},
        {"fullscreen state",
         {{"fullScreenState", 1}},
         0,
         {"outerWidth 1024", "outerHeight 798", "move 0,0", "fullScreenState on refused", Place,
          TellTrue},
         true},
        {"player once",
         {{"placePlayer", 1}},
         0,
         EnterGeometry + Steps{Place + " refused", Place, TellTrue},
         true},
        {"notice once",
         {},
         1,
         EnterGeometry + Steps{Place, TellTrue + " refused", Place, TellTrue},
         true},
        {"width, then player",
         {{"outerWidth", 1}, {"placePlayer", 1}},
         0,
         {"outerWidth 1024 refused", Place + " refused"},
         false},
        {"position, then notice",
         {{"move", 1}},
         1,
         {"outerWidth 1024", "outerHeight 798", "move 0,0 refused", Place, TellTrue + " refused"},
         false},
        {"player twice",
         {{"placePlayer", 2}},
         0,
         EnterGeometry + Steps{Place + " refused", Place + " refused"},
         false},
        {"notice twice",
         {},
         2,
         EnterGeometry + Steps{Place, TellTrue + " refused", Place, TellTrue + " refused"},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        for (const auto& [step, times] : row.windowRefusals)
            rig.window.refuse(step, times);
        rig.movieRefusals = row.movieRefusals;

        EXPECT_EQ(rig.presentation.GoFullScreen(), row.completes);

        EXPECT_EQ(rig.log, EnterHead + row.afterHead);
        EXPECT_TRUE(rig.state.fullScreen);
    }
}

TEST(GoWindowMode, WindowedOnALargeDesktopElseAMessageAndOnTheWayOutTheDisplayAlone)
{
    struct Row
    {
        const char* name;
        Mode desktop;
        bool fromFullScreen;
        bool isExitting;
        Steps steps;
        bool fullScreenAfter;
    };
    const Row rows[] = {
        {"1280x1024", Desktop, true, false, leaveSteps(Desktop), false},
        {"1920x1080", {1920, 1080, 32, 60}, true, false, leaveSteps({1920, 1080, 32, 60}), false},
        {"1024x768", {1024, 768, 32, 60}, true, false, RefusalSteps, true},
        {"1366x768", {1366, 768, 32, 60}, true, false, RefusalSteps, true},
        {"1280x720", {1280, 720, 32, 60}, true, false, RefusalSteps, true},
        {"exiting, 1280x1024", Desktop, true, true, {request(Desktop)}, true},
        {"exiting, 1366x768", {1366, 768, 32, 60}, true, true, {}, true},
        {"exiting windowed, 1280x1024", Desktop, false, true, {request(Desktop)}, false},
        {"exiting windowed, 1024x768", {1024, 768, 32, 60}, false, true, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig{row.desktop};
        if (row.fromFullScreen)
            rig.startFullScreen();

        EXPECT_TRUE(rig.presentation.GoWindowMode(row.isExitting));

        EXPECT_EQ(rig.log, row.steps);
        EXPECT_EQ(rig.state.fullScreen, row.fullScreenAfter);
    }
}

TEST(GoWindowMode, ARefusedWindowStepAbandonsTheRest)
{
    struct Row
    {
        const char* step;
        Steps steps;
        bool fullScreenAfter;
    };
    const Row rows[] = {
        {"fullScreenState", {request(Desktop), "fullScreenState off refused"}, true},
        {"outerWidth",
         {request(Desktop), "fullScreenState off", "style 0x16CF0000", "redrawFrame",
          "outerWidth 1024 refused"},
         false},
        {"placePlayer",
         {request(Desktop), "fullScreenState off", "style 0x16CF0000", "redrawFrame",
          "outerWidth 1024", "outerHeight 798", Place + " refused"},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        Rig rig;
        rig.startFullScreen();
        rig.window.refuse(row.step);

        EXPECT_FALSE(rig.presentation.GoWindowMode(false));

        EXPECT_EQ(rig.log, row.steps);
        EXPECT_EQ(rig.state.fullScreen, row.fullScreenAfter);
    }
}

TEST(GameFullscrnCommand, OnlyTheExactWordForTheOtherPresentationSwitches)
{
    struct Row
    {
        bool fullScreen;
        const char* argument;
        Mode desktop;
        Steps steps;
    };
    const Mode small{1366, 768, 32, 60};
    const Row rows[] = {
        {false, "true", Desktop, EnterSteps},
        {true, "false", Desktop, leaveSteps(Desktop)},
        {true, "false", small, RefusalSteps},
        {true, "true", Desktop, {}},
        {false, "false", Desktop, {}},
        {true, "True", Desktop, {}},
        {true, "FALSE", Desktop, {}},
        {true, "1", Desktop, {}},
        {true, "", Desktop, {}},
        {true, " false", Desktop, {}},
        {false, "TRUE", Desktop, {}},
        {false, "", Desktop, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fullScreen ? "fullscreen, " : "windowed, ") + "\"" +
                     row.argument + "\"");
        Rig rig{row.desktop};
        if (row.fullScreen)
            rig.startFullScreen();

        EXPECT_TRUE(rig.presentation.gameFullscreen(row.argument));

        EXPECT_EQ(rig.log, row.steps);
    }
}

TEST(ToggleFullScreen, SwitchesToTheOtherPresentationEachTime)
{
    Rig rig;
    rig.startFullScreen();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(rig.presentation.ToggleFullScreen());
        EXPECT_EQ(rig.log, leaveSteps(Desktop));
        EXPECT_FALSE(rig.state.fullScreen);
        rig.log.clear();

        EXPECT_TRUE(rig.presentation.ToggleFullScreen());
        EXPECT_EQ(rig.log, EnterSteps);
        EXPECT_TRUE(rig.state.fullScreen);
        rig.log.clear();
    }
}

TEST(ToggleFullScreen, OnASmallDesktopStaysFullScreenWithTheMessage)
{
    Rig rig{{1024, 768, 32, 60}};
    rig.startFullScreen();
    EXPECT_TRUE(rig.presentation.ToggleFullScreen());
    EXPECT_EQ(rig.log, RefusalSteps);
    EXPECT_TRUE(rig.state.fullScreen);
}

TEST(Form_RemoveTitleBar, ChangesOnlyTheTitleBarBitsAndRedrawsTheFrame)
{
    struct Row
    {
        std::uint32_t before;
        bool show;
        std::uint32_t after;
    };
    const Row rows[] = {
        {0x16CF0000, false, 0x160F0000}, {0x160F0000, true, 0x16CF0000},
        {0x16CF0000, true, 0x16CF0000},  {0x160F0000, false, 0x160F0000},
        {0x16800000, false, 0x16000000}, {0x16400000, true, 0x16C00000},
        {0xFFFFFFFF, false, 0xFF3FFFFF}, {0x00000000, true, 0x00C00000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(FakeHostWindow::hex(row.before) + (row.show ? " show" : " hide"));
        Steps log;
        FakeHostWindow window{log};
        window.styleBits = row.before;

        Presentation::Form_RemoveTitleBar(window, row.show);

        EXPECT_EQ(window.styleBits, row.after);
        EXPECT_EQ(log, (Steps{"style " + FakeHostWindow::hex(row.after), "redrawFrame"}));
    }
}
