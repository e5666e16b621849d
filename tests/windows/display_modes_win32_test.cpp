// The display mode switch against the real Win32 backend on wine's display. tools/wine-tests
// names the X server's mode in QLMR_X_SCREEN ("1280x1024"); under the dummy Xorg server, whose
// modes really switch, QLMR_SWITCH_ACK also names a file the driver creates once it has seen
// the switch with xrandr.

#include "presentation/display_mode_switch.h"
#include "presentation/display_modes_win32.h"
#include "tests/fakes/fake_display_modes.h"
#include "tests/fakes/fake_game_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

struct ScreenSize
{
    int width = 0;
    int height = 0;
};

/// The X server's mode as the driver of the test found it; nothing when it did not say.
std::optional<ScreenSize> xScreen()
{
    const char* text = std::getenv("QLMR_X_SCREEN");
    int width = 0;
    int height = 0;
    if (!text || std::sscanf(text, "%dx%d", &width, &height) != 2)
        return std::nullopt;
    return ScreenSize{width, height};
}

/// The real backend with every request kept.
class RecordingDisplay : public DisplayModes
{
public:
    std::optional<DisplayMode> currentMode() override { return m_real.currentMode(); }
    void requestMode(const DisplayMode& mode) override
    {
        requests.push_back(mode);
        m_real.requestMode(mode);
    }
    /// What the display shows now, read past the switch.
    DisplayMode now()
    {
        const std::optional<DisplayMode> mode = m_real.currentMode();
        EXPECT_TRUE(mode) << "the display's mode cannot be read";
        return mode.value_or(DisplayMode{});
    }

    std::vector<DisplayMode> requests;

private:
    DisplayModesWin32 m_real;
};

struct Rig
{
    RecordingDisplay display;
    std::vector<std::string> windowLog;
    FakeGameWindow window{windowLog};
    DisplayModeSwitch modes{display, window};
};

TEST(DisplayModesWin32, TheCurrentModeIsTheXServers)
{
    const std::optional<ScreenSize> screen = xScreen();
    if (!screen)
        GTEST_SKIP() << "QLMR_X_SCREEN does not name the X server's mode";
    DisplayModesWin32 display;
    const std::optional<DisplayMode> mode = display.currentMode();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->width, screen->width);
    EXPECT_EQ(mode->height, screen->height);
    EXPECT_GT(mode->depth, 0);
    // The name the system gives the device (wine: "Wine Display Driver"); a request carries it.
    EXPECT_FALSE(mode->output.empty());
}

// The mode switch on the real display: the portrait check, the switch to the game's mode and
// the way back, along the branch the display's own values select.
TEST(DisplayModeSwitchOnWin32, FollowsTheBranchTheRealDisplaySelects)
{
    const std::optional<ScreenSize> screen = xScreen();
    if (!screen)
        GTEST_SKIP() << "QLMR_X_SCREEN does not name the X server's mode";
    Rig rig;
    const DisplayMode before = rig.display.now();

    ASSERT_TRUE(rig.modes.checkLandscape()) << "the test display is landscape";
    EXPECT_TRUE(rig.windowLog.empty());
    EXPECT_EQ(rig.modes.userMode(), before);
    EXPECT_EQ(rig.modes.userMode().width, screen->width);
    EXPECT_EQ(rig.modes.userMode().height, screen->height);

    rig.modes.switchToGame(1024, 768);
    ASSERT_EQ(rig.display.requests.size(), 1u);
    const DisplayMode& asked = rig.display.requests[0];
    if (before.depth != 0 && before.refresh != 0) {
        // The game's size at the user's depth and rate.
        EXPECT_EQ(asked, (DisplayMode{before.output, 1024, 768, before.depth, before.refresh}));
    } else {
        // A display that reports no refresh rate (wine's on Xvfb): asked again for the mode it
        // shows, which it keeps.
        EXPECT_EQ(asked, before);
        const DisplayMode after = rig.display.now();
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
    }

    const bool larger = screen->width > 1024 && screen->height > 768;
    EXPECT_EQ(rig.modes.restoreUserMode(), larger);
    EXPECT_EQ(rig.display.requests.size(), larger ? 2u : 1u);
    const DisplayMode after = rig.display.now();
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
}

/// Waits for the driver's file, which it makes once xrandr showed what it had to.
bool acknowledged(const char* path)
{
    for (int i = 0; i < 600; ++i) {
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Under the dummy Xorg server: the switch to the game's mode is the X server's mode, and the
// way back is as well. tests/windows/display_switch.py runs this one by its name and reads the
// two QLMR- lines.
TEST(DisplayModeSwitchOnWin32, SwitchesTheXServerToTheGameAndBack)
{
    const std::optional<ScreenSize> screen = xScreen();
    const char* ack = std::getenv("QLMR_SWITCH_ACK");
    if (!screen || !ack)
        GTEST_SKIP() << "needs a display whose modes switch (the dummy Xorg server)";
    Rig rig;
    ASSERT_TRUE(rig.modes.checkLandscape());
    ASSERT_NE(rig.modes.userMode().refresh, 0) << "the dummy Xorg server reports a rate";
    rig.modes.switchToGame(1024, 768);
    const DisplayMode game = rig.display.now();
    EXPECT_EQ(game.width, 1024);
    EXPECT_EQ(game.height, 768);
    std::printf("QLMR-SWITCHED %ux%u\n", unsigned(game.width), unsigned(game.height));
    std::fflush(stdout);
    const bool seen = acknowledged(ack);

    EXPECT_TRUE(rig.modes.restoreUserMode());
    const DisplayMode back = rig.display.now();
    EXPECT_EQ(back.width, screen->width);
    EXPECT_EQ(back.height, screen->height);
    std::printf("QLMR-RESTORED %ux%u\n", unsigned(back.width), unsigned(back.height));
    std::fflush(stdout);
    EXPECT_TRUE(seen) << "the driver never saw the game's mode with xrandr";
}

} // namespace
