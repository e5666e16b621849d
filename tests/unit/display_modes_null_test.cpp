#include "presentation/display_mode_switch.h"
#include "presentation/display_modes_null.h"
#include "tests/fakes/fake_display_modes.h"
#include "tests/fakes/fake_game_window.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Screen = DisplayModesNull::Screen;

TEST(DisplayModesNull, ReportsTheScreenWithARealDepthAndRate)
{
    struct Row
    {
        Screen screen;
        DisplayMode mode;
    };
    const std::vector<Row> rows = {
        {{1280, 1024, 24, 60}, {"", 1280, 1024, 24, 60}},
        {{1920, 1080, 0, 0}, {"", 1920, 1080, 32, 60}},
        {{768, 1024, 30, -1}, {"", 768, 1024, 30, 60}},
        {{2560, 1440, 32, 144}, {"", 2560, 1440, 32, 144}},
    };
    for (const Row& row : rows) {
        DisplayModesNull display([&] { return row.screen; });
        EXPECT_EQ(display.currentMode(), row.mode);
    }
}

TEST(DisplayModesNull, AScreenOfUnknownSizeCannotBeRead)
{
    for (const Screen screen : {Screen{0, 0, 24, 60}, Screen{1280, 0, 24, 60},
                                Screen{0, 1024, 24, 60}, Screen{-1, 1024, 24, 60}}) {
        DisplayModesNull display([&] { return screen; });
        EXPECT_EQ(display.currentMode(), std::nullopt);
    }
}

TEST(DisplayModesNull, TheGameModeIsNeverTakenAndTheDesktopStaysTheUsersMode)
{
    const Screen screen{1366, 768, 24, 60};
    DisplayModesNull display([&] { return screen; });
    std::vector<std::string> windowLog;
    FakeGameWindow window{windowLog};
    DisplayModeSwitch modes(display, window);
    ASSERT_TRUE(modes.checkLandscape());
    modes.switchToGame(1024, 768);
    modes.switchToGame(1024, 768);
    EXPECT_EQ(modes.userMode(), (DisplayMode{"", 1366, 768, 24, 60}));
    EXPECT_EQ(modes.lastApplied(), (DisplayMode{"", 1024, 768, 24, 60}));
    EXPECT_TRUE(windowLog.empty());
}

TEST(DisplayModesNull, APortraitScreenIsRefusedAtStart)
{
    DisplayModesNull display([] { return Screen{768, 1024, 24, 60}; });
    std::vector<std::string> windowLog;
    FakeGameWindow window{windowLog};
    DisplayModeSwitch modes(display, window);
    EXPECT_FALSE(modes.checkLandscape());
    ASSERT_EQ(windowLog.size(), 1u);
    EXPECT_NE(windowLog[0].find(" | Resolution Issue"), std::string::npos) << windowLog[0];
}

} // namespace
