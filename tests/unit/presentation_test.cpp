#include "presentation/presentation.h"
#include "tests/fakes/presentation_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Mode = FakeDisplayModes::Mode;
using Steps = std::vector<std::string>;

const Mode Desktop{1280, 1024, 32, 60};
const Mode GameMode{1024, 768, 32, 60};

std::string request(const Mode& mode)
{
    return "display request " + FakeDisplayModes::describe(mode);
}

const std::string Place = "placePlayer 0,0 1024x768";
const std::string TellTrue = "call SwitchFullscreenMarker(true)";
const std::string TellFalse = "call SwitchFullscreenMarker(false)";
const Steps EnterSteps = {
    "display query", request(GameMode),    "titleBar off", "outerWidth 1024", "outerHeight 798",
    "move 0,0",      "fullScreenState on", Place,          TellTrue};

Steps leaveSteps(const Mode& desktop)
{
    return {request(desktop),  "fullScreenState off", "titleBar on",
            "outerWidth 1024", "outerHeight 798",     Place,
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
        PresentationRig rig;
        if (!displayTakesGameMode)
            rig.display.modes = {Desktop};
        // Whatever the window system delivers while the player is placed must already see
        // fullscreen play.
        bool fullScreenWhenPlaced = false;
        rig.window.duringStep = [&](const std::string& step) {
            if (step == "placePlayer")
                fullScreenWhenPlaced = rig.presentation.fullScreen();
        };

        rig.presentation.goFullScreen();

        EXPECT_EQ(rig.log, EnterSteps);
        EXPECT_TRUE(rig.presentation.fullScreen());
        EXPECT_TRUE(fullScreenWhenPlaced);
        EXPECT_FALSE(rig.window.titleBar);
    }
}

TEST(GoWindowed, WindowedOnALargeDesktopElseAMessageAndOnTheWayOutTheDisplayAlone)
{
    struct Row
    {
        const char* name;
        Mode desktop;
        bool fromFullScreen;
        bool handBack;
        Steps steps;
        bool fullScreenAfter;
    };
    const Mode wide{1920, 1080, 32, 60};
    const Row rows[] = {
        {"1280x1024", Desktop, true, false, leaveSteps(Desktop), false},
        {"1920x1080", wide, true, false, leaveSteps(wide), false},
        // Windowed play needs a desktop larger than 1024x768 both ways.
        {"1024x768", {1024, 768, 32, 60}, true, false, RefusalSteps, true},
        {"1366x768", {1366, 768, 32, 60}, true, false, RefusalSteps, true},
        {"1280x720", {1280, 720, 32, 60}, true, false, RefusalSteps, true},
        // Handing the display back touches neither the window nor the movie, and a desktop too
        // small for windowed play is left as it is without a message.
        {"hand back, 1280x1024", Desktop, true, true, {request(Desktop)}, true},
        {"hand back, 1366x768", {1366, 768, 32, 60}, true, true, {}, true},
        {"hand back windowed, 1280x1024", Desktop, false, true, {request(Desktop)}, false},
        {"hand back windowed, 1024x768", {1024, 768, 32, 60}, false, true, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PresentationRig rig{row.desktop};
        if (row.fromFullScreen)
            rig.startFullScreen();

        if (row.handBack)
            rig.presentation.handBackDisplay();
        else
            rig.presentation.goWindowed();

        EXPECT_EQ(rig.log, row.steps);
        EXPECT_EQ(rig.presentation.fullScreen(), row.fullScreenAfter);
    }
}

TEST(Toggle, SwitchesToTheOtherPresentationEachTime)
{
    PresentationRig rig;
    rig.startFullScreen();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        rig.presentation.toggle();
        EXPECT_EQ(rig.log, leaveSteps(Desktop));
        EXPECT_FALSE(rig.presentation.fullScreen());
        rig.log.clear();

        // Each entry reads the user's mode afresh.
        rig.presentation.toggle();
        EXPECT_EQ(rig.log, EnterSteps);
        EXPECT_TRUE(rig.presentation.fullScreen());
        rig.log.clear();
    }
}

TEST(Toggle, OnASmallDesktopStaysFullScreenWithTheMessage)
{
    PresentationRig rig{{1024, 768, 32, 60}};
    rig.startFullScreen();
    rig.presentation.toggle();
    EXPECT_EQ(rig.log, RefusalSteps);
    EXPECT_TRUE(rig.presentation.fullScreen());
}

TEST(TellMovie, RepeatsThePresentationInForceWithoutTouchingTheWindow)
{
    PresentationRig rig;
    rig.startFullScreen();
    rig.presentation.tellMovie();
    EXPECT_EQ(rig.log, Steps{TellTrue});

    rig.presentation.goWindowed();
    rig.log.clear();
    rig.presentation.tellMovie();
    EXPECT_EQ(rig.log, Steps{TellFalse});
}
