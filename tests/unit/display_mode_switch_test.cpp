#include "presentation/display_mode_switch.h"
#include "tests/fakes/fake_display_modes.h"
#include "tests/fakes/fake_game_window.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Mode = FakeDisplayModes::Mode;
using Steps = std::vector<std::string>;

const std::string PortraitMessage =
    "message This game does not support portrait mode resolutions. Please set your monitor to "
    "Landscape mode and restart the game. | Resolution Issue";

/// A mode of the output the fake display reports.
DisplayMode shown(const Mode& mode)
{
    return {"DISPLAY1", mode.width, mode.height, mode.bits, mode.frequency};
}

struct Rig
{
    explicit Rig(Mode desktop = {1280, 1024, 32, 60}) { display.setCurrent(desktop); }

    FakeDisplayModes display;
    Steps windowLog;
    FakeGameWindow window{windowLog};
    DisplayModeSwitch modes{display, window};
};

} // namespace

TEST(CheckLandscape, RefusesOnlyADisplayTallerThanWide)
{
    struct Row
    {
        Mode current;
        bool queryFails;
        bool landscape;
        DisplayMode user;
    };
    const Row rows[] = {
        {{768, 1024, 32, 60}, false, false, shown({768, 1024, 32, 60})},
        {{600, 800, 16, 75}, false, false, shown({600, 800, 16, 75})},
        {{1024, 1024, 32, 60}, false, true, shown({1024, 1024, 32, 60})},
        {{1280, 1024, 32, 60}, false, true, shown({1280, 1024, 32, 60})},
        // A display that cannot be read is no reason to refuse the game.
        {{768, 1024, 32, 60}, true, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.current) +
                     (row.queryFails ? ", reading fails" : ""));
        Rig rig{row.current};
        rig.display.queryFails = row.queryFails;

        EXPECT_EQ(rig.modes.checkLandscape(), row.landscape);

        EXPECT_EQ(rig.windowLog, row.landscape ? Steps{} : Steps{PortraitMessage});
        EXPECT_EQ(rig.modes.userMode(), row.user);
        EXPECT_TRUE(rig.display.requests.empty());
    }
}

TEST(SwitchToGame, AsksForTheGameSizeAtTheDepthAndRateRead)
{
    struct Row
    {
        const char* name;
        Mode reported;
        bool queryFails;
        DisplayMode asked;
        DisplayMode appliedAfter;
    };
    const Row rows[] = {
        {"desktop 32bit 60Hz",
         {1280, 1024, 32, 60},
         false,
         {"DISPLAY1", 1024, 768, 32, 60},
         {"", 1024, 768, 32, 60}},
        {"desktop 16bit 75Hz",
         {1920, 1080, 16, 75},
         false,
         {"DISPLAY1", 1024, 768, 16, 75},
         {"", 1024, 768, 16, 75}},
        // Only one of depth and rate known: the output is asked again for what it reported, and
        // nothing counts as applied.
        {"rate 0", {1280, 1024, 32, 0}, false, shown({1280, 1024, 32, 0}), {}},
        {"depth 0", {1280, 1024, 0, 60}, false, shown({1280, 1024, 0, 60}), {}},
        // Neither known, as a failed first reading leaves them: the size alone, on whichever
        // output the backend chooses.
        {"failed first reading",
         {1280, 1024, 32, 60},
         true,
         {"", 1024, 768, 0, 0},
         {"", 1024, 768, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig{row.reported};
        rig.display.queryFails = row.queryFails;

        rig.modes.switchToGame(1024, 768);

        EXPECT_EQ(rig.display.queries, 1);
        EXPECT_EQ(rig.display.requests, std::vector<DisplayMode>{row.asked});
        EXPECT_EQ(rig.modes.lastApplied(), row.appliedAfter);
    }
}

TEST(SwitchToGame, AfterAnEarlierSwitchWhatWasNotReadComesFromWhatWasApplied)
{
    struct Row
    {
        const char* name;
        std::optional<DisplayMode> reported;
        DisplayMode asked;
        DisplayMode appliedAfter;
        DisplayMode userAfter;
    };
    // The earlier switch applied 1280x1024 16bit 75Hz on DISPLAY1; the second reading names
    // another output and differs in every value, so each request shows where each value came
    // from.
    const DisplayMode earlier{"", 1280, 1024, 16, 75};
    const Row rows[] = {
        {"depth and rate read",
         DisplayMode{"DISPLAY2", 1920, 1080, 32, 60},
         {"DISPLAY2", 800, 600, 32, 60},
         {"", 800, 600, 32, 60},
         {"DISPLAY2", 1920, 1080, 32, 60}},
        {"neither read",
         DisplayMode{"DISPLAY2", 1920, 1080, 0, 0},
         {"DISPLAY2", 800, 600, 16, 75},
         {"", 800, 600, 16, 75},
         {"DISPLAY2", 1920, 1080, 0, 0}},
        {"no rate read",
         DisplayMode{"DISPLAY2", 1920, 1080, 32, 0},
         {"DISPLAY2", 1920, 1080, 32, 0},
         earlier,
         {"DISPLAY2", 1920, 1080, 32, 0}},
        {"no depth read",
         DisplayMode{"DISPLAY2", 1920, 1080, 0, 60},
         {"DISPLAY2", 1920, 1080, 0, 60},
         earlier,
         {"DISPLAY2", 1920, 1080, 0, 60}},
        // What the output showed last is what the earlier request asked of it.
        {"reading fails",
         std::nullopt,
         {"DISPLAY1", 800, 600, 16, 75},
         {"", 800, 600, 16, 75},
         {"DISPLAY1", 1280, 1024, 16, 75}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig{{1920, 1080, 16, 75}};
        ASSERT_TRUE(rig.modes.checkLandscape());
        rig.modes.switchToGame(1280, 1024);
        ASSERT_EQ(rig.modes.lastApplied(), earlier);
        if (row.reported)
            rig.display.current = *row.reported;
        rig.display.queryFails = !row.reported;

        rig.modes.switchToGame(800, 600);

        ASSERT_EQ(rig.display.requests.size(), 2u);
        EXPECT_EQ(rig.display.requests[1], row.asked);
        EXPECT_EQ(rig.modes.lastApplied(), row.appliedAfter);
        EXPECT_EQ(rig.modes.userMode(), row.userAfter);
    }
}

TEST(SwitchToGame, AFailedReadingKeepsTheUsersModeOfTheLastOne)
{
    Rig rig{{1280, 1024, 32, 60}};
    ASSERT_TRUE(rig.modes.checkLandscape());
    rig.display.setCurrent({1920, 1080, 16, 75});
    rig.display.queryFails = true;

    rig.modes.switchToGame(1024, 768);
    EXPECT_EQ(rig.modes.userMode(), shown({1280, 1024, 32, 60}));
    EXPECT_TRUE(rig.modes.restoreUserMode());

    EXPECT_EQ(rig.display.requests,
              (std::vector<DisplayMode>{shown({1024, 768, 32, 60}), shown({1280, 1024, 32, 60})}));
}

TEST(RestoreUserMode, RestoresOnlyADesktopLargerThan1024x768BothWays)
{
    struct Row
    {
        Mode desktop;
        bool restores;
    };
    const Row rows[] = {
        {{1280, 1024, 32, 60}, true}, {{1920, 1080, 32, 60}, true},  {{1025, 769, 16, 75}, true},
        {{1024, 768, 32, 60}, false}, {{1366, 768, 32, 60}, false},  {{1280, 720, 32, 60}, false},
        {{800, 600, 32, 60}, false},  {{1024, 1024, 32, 60}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.desktop));
        Rig rig{row.desktop};
        // The thresholds are fixed numbers: a game smaller than 1024x768 changes nothing. The
        // display shows the game's mode by now, so the way back must not come from a reading.
        const Mode game{640, 480, row.desktop.bits, row.desktop.frequency};
        rig.display.modes = {row.desktop, game};
        rig.modes.switchToGame(game.width, game.height);
        ASSERT_EQ(rig.display.current, shown(game));
        const int queries = rig.display.queries;

        EXPECT_EQ(rig.modes.restoreUserMode(), row.restores);

        const std::vector<DisplayMode> back = row.restores
                                                  ? std::vector<DisplayMode>{shown(row.desktop)}
                                                  : std::vector<DisplayMode>{};
        EXPECT_EQ(
            std::vector<DisplayMode>(rig.display.requests.begin() + 1, rig.display.requests.end()),
            back);
        EXPECT_EQ(rig.display.queries, queries);
    }
}

TEST(SwitchToGame, TwoEntriesWithoutARestoreBetweenTakeTheGameModeForTheUsers)
{
    struct Row
    {
        const char* name;
        bool displayTakesGameMode;
        bool restoreBetween;
        DisplayMode userAfter;
        bool restores;
    };
    const Mode desktop{1280, 1024, 32, 60};
    const Mode game{1024, 768, 32, 60};
    const Row rows[] = {
        {"taken, no restore between", true, false, shown(game), false},
        {"taken, restored between", true, true, shown(desktop), true},
        {"refused, no restore between", false, false, shown(desktop), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig{desktop};
        rig.display.modes = {desktop};
        if (row.displayTakesGameMode)
            rig.display.modes.push_back(game);
        ASSERT_TRUE(rig.modes.checkLandscape());

        rig.modes.switchToGame(game.width, game.height);
        if (row.restoreBetween) {
            ASSERT_TRUE(rig.modes.restoreUserMode());
        }
        rig.modes.switchToGame(game.width, game.height);

        EXPECT_EQ(rig.modes.userMode(), row.userAfter);
        const std::size_t before = rig.display.requests.size();
        EXPECT_EQ(rig.modes.restoreUserMode(), row.restores);
        EXPECT_EQ(rig.display.requests.size(), before + (row.restores ? 1 : 0));
        if (row.restores) {
            EXPECT_EQ(rig.display.requests.back(), shown(desktop));
        }
    }
}
