#include "presentation/presentation.h"
#include "tests/fakes/presentation_rig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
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

const std::string TellTrue = "call SwitchFullscreenMarker(true)";
const std::string TellFalse = "call SwitchFullscreenMarker(false)";

/// Where the first step that starts with prefix stands in the log; the log's size when none does.
std::size_t stepAt(const Steps& log, const std::string& prefix)
{
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind(prefix, 0) == 0)
            return i;
    }
    return log.size();
}

/// What a switch into fullscreen leaves, and the orders it relies on: the game's mode asked
/// before the window changes (the window takes the size of the new mode), the player placed
/// once the window has its size, the movie told last and once.
void expectEntered(const PresentationRig& rig)
{
    const Steps& log = rig.log;
    EXPECT_FALSE(rig.window.titleBar);
    EXPECT_TRUE(rig.window.fullScreenState);
    EXPECT_EQ(rig.window.outerWidth, 1024);
    EXPECT_EQ(rig.window.outerHeight, 768 + 30);
    EXPECT_EQ(rig.window.at, "0,0");
    EXPECT_EQ(rig.window.player, "0,0 1024x768");
    EXPECT_TRUE(rig.presentation.fullScreen());
    EXPECT_LT(stepAt(log, request(GameMode)), stepAt(log, "titleBar"));
    EXPECT_LT(stepAt(log, "fullScreenState"), stepAt(log, "placePlayer"));
    EXPECT_LT(stepAt(log, "outerHeight"), stepAt(log, "placePlayer"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), TellTrue);
    EXPECT_EQ(std::count(log.begin(), log.end(), TellTrue), 1);
}

/// What a switch to windowed play leaves: the user's mode back before the window leaves
/// fullscreen, the title bar, the game's client size, the window not moved, the movie told
/// last and once.
void expectLeft(const PresentationRig& rig, const Mode& desktop, const std::string& at)
{
    const Steps& log = rig.log;
    EXPECT_TRUE(rig.window.titleBar);
    EXPECT_FALSE(rig.window.fullScreenState);
    EXPECT_EQ(rig.window.outerWidth, 1024);
    EXPECT_EQ(rig.window.outerHeight, 768 + 30);
    EXPECT_EQ(rig.window.at, at);
    EXPECT_EQ(rig.window.player, "0,0 1024x768");
    EXPECT_FALSE(rig.presentation.fullScreen());
    EXPECT_EQ(stepAt(log, "move"), log.size());
    EXPECT_LT(stepAt(log, request(desktop)), stepAt(log, "fullScreenState off"));
    EXPECT_LT(stepAt(log, "outerHeight"), stepAt(log, "placePlayer"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), TellFalse);
    EXPECT_EQ(std::count(log.begin(), log.end(), TellFalse), 1);
}

const Steps RefusalSteps = {"message Your current screen resolution does not support windowed "
                            "mode gameplay. | Quillmoor",
                            TellTrue};

} // namespace

TEST(GoFullScreen, GameModeThenTheWindowThenThePlayerThenTheMovie)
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

        expectEntered(rig);
        EXPECT_TRUE(fullScreenWhenPlaced);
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
        /// The steps expected; none for a switch to windowed play, checked by expectLeft.
        std::optional<Steps> steps;
        bool fullScreenAfter;
    };
    const Mode wide{1920, 1080, 32, 60};
    const Row rows[] = {
        {"1280x1024", Desktop, true, false, std::nullopt, false},
        {"1920x1080", wide, true, false, std::nullopt, false},
        // Windowed play needs a desktop larger than 1024x768 both ways.
        {"1024x768", {1024, 768, 32, 60}, true, false, RefusalSteps, true},
        {"1366x768", {1366, 768, 32, 60}, true, false, RefusalSteps, true},
        {"1280x720", {1280, 720, 32, 60}, true, false, RefusalSteps, true},
        // Handing the display back touches neither the window nor the movie, and a desktop too
        // small for windowed play is left as it is without a message.
        {"hand back, 1280x1024", Desktop, true, true, Steps{request(Desktop)}, true},
        {"hand back, 1366x768", {1366, 768, 32, 60}, true, true, Steps{}, true},
        {"hand back windowed, 1280x1024", Desktop, false, true, Steps{request(Desktop)}, false},
        {"hand back windowed, 1024x768", {1024, 768, 32, 60}, false, true, Steps{}, false},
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

        if (row.steps)
            EXPECT_EQ(rig.log, *row.steps);
        else
            expectLeft(rig, row.desktop, "0,0");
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
        expectLeft(rig, Desktop, "0,0");
        rig.log.clear();

        // Each entry reads the user's mode afresh.
        rig.presentation.toggle();
        EXPECT_EQ(rig.log.front(), "display query");
        expectEntered(rig);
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

TEST(Toggle, WhereTheGameIsShownOnlyFullScreenEverySwitchIsRefusedTheMessageOnce)
{
    // gamescope at 1280x800: a desktop large enough for windowed play, which gamescope would
    // still show fullscreen. Ctrl+Enter and the pad's Start and Back toggle; the movie's
    // game_fullscrn false goes windowed.
    PresentationRig rig{{1280, 800, 32, 60}};
    rig.display.windowed = false;
    rig.startFullScreen();
    const std::string message = "message Windowed play is not available in gaming mode: the game "
                                "stays fullscreen. | Quillmoor";
    const Steps expected[] = {{message, TellTrue}, {TellTrue}, {TellTrue}};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 1)
            rig.presentation.goWindowed();
        else
            rig.presentation.toggle();
        // Nothing asked of the display or the window: no mode back, no title bar, no size.
        EXPECT_EQ(rig.log, expected[round]);
        EXPECT_TRUE(rig.presentation.fullScreen());
        EXPECT_TRUE(rig.window.fullScreenState);
        rig.log.clear();
    }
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
