// The display-mode logic against the real Win32 backend on wine's display. tools/wine-tests
// names the X server's mode in QLMR_X_SCREEN ("1280x1024"); under the dummy Xorg server, whose
// modes really switch, QLMR_SWITCH_ACK also names a file the driver creates once it has seen
// the switch with xrandr.

#include "presentation/display_modes_win32.h"
#include "presentation/mod_change_res.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

struct ScreenSize
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The X server's mode as the driver of the test found it; nothing when it did not say.
bool xScreen(ScreenSize& size)
{
    const char* text = std::getenv("QLMR_X_SCREEN");
    unsigned width = 0;
    unsigned height = 0;
    if (!text || std::sscanf(text, "%ux%u", &width, &height) != 2)
        return false;
    size = {width, height};
    return true;
}

/// The real backend with every request kept.
class RecordingDisplay : public DisplayModes
{
public:
    void currentMode(ModeRecord& record) override { m_real.currentMode(record); }
    void requestMode(const ModeRecord& record) override
    {
        requests.push_back(record);
        m_real.requestMode(record);
    }
    ModeRecord now()
    {
        ModeRecord record;
        m_real.currentMode(record);
        return record;
    }

    std::vector<ModeRecord> requests;

private:
    DisplayModesWin32 m_real;
};

struct Rig
{
    PresentationState state{1024, 768, "Quillmoor", 30, true};
    RecordingDisplay display;
    std::vector<std::string> messages;
    modChangeRes res{display, state, [this](const std::string& text, const std::string&) {
                         messages.push_back(text);
                     }};
};

TEST(DisplayModesWin32, TheCurrentModeIsTheXServers)
{
    ScreenSize screen;
    if (!xScreen(screen))
        GTEST_SKIP() << "QLMR_X_SCREEN does not name the X server's mode";
    DisplayModesWin32 display;
    ModeRecord record;
    display.currentMode(record);
    EXPECT_EQ(record.dmPelsWidth, screen.width);
    EXPECT_EQ(record.dmPelsHeight, screen.height);
    EXPECT_GT(record.dmBitsPerPel, 0u);
    // The size of the record version the system filled in (wine: 124, the record without its
    // colour-management fields); it travels on to the next request unchanged.
    EXPECT_GT(record.dmSize, 0u);
    EXPECT_LE(record.dmSize, sizeof(DEVMODEA));
    const std::uint32_t size = ModeFields::PelsWidth | ModeFields::PelsHeight;
    EXPECT_EQ(record.dmFields & size, size);
}

// The steps of the game's presentation on the real display: the portrait check, the switch to
// the game's mode and the way back, with the rows the display's values select.
TEST(ModChangeResOnWin32, FollowsTheRowsTheRealDisplaySelects)
{
    ScreenSize screen;
    if (!xScreen(screen))
        GTEST_SKIP() << "QLMR_X_SCREEN does not name the X server's mode";
    Rig rig;
    const ModeRecord before = rig.display.now();

    ASSERT_TRUE(rig.res.CheckPortraitMode()) << "the test display is landscape";
    EXPECT_TRUE(rig.messages.empty());
    const ModeValues saved = rig.res.savedMode();
    EXPECT_EQ(std::uint32_t(saved.width), screen.width);
    EXPECT_EQ(std::uint32_t(saved.height), screen.height);
    EXPECT_EQ(std::uint32_t(saved.colorBits), before.dmBitsPerPel & 0xFFFF);
    EXPECT_EQ(std::uint32_t(saved.frequency), before.dmDisplayFrequency);

    rig.res.SetGameResolution();
    ASSERT_EQ(rig.display.requests.size(), 1u);
    const ModeRecord& asked = rig.display.requests[0];
    EXPECT_EQ(asked.dmFields, 0x005C0000u);
    EXPECT_EQ(asked.dmSize, before.dmSize) << "the record travels as the query left it";
    EXPECT_EQ(asked.dmDeviceName, before.dmDeviceName);
    if (saved.colorBits != 0 && saved.frequency != 0) {
        // Row 4: the game's size at the user's depth and rate.
        EXPECT_EQ(asked.dmPelsWidth, 1024u);
        EXPECT_EQ(asked.dmPelsHeight, 768u);
        EXPECT_EQ(asked.dmDisplayFrequency, before.dmDisplayFrequency);
    } else {
        // Row 6 (a display that reports no refresh rate, as wine's on Xvfb): the record as
        // queried, so the display is asked for the mode it has.
        EXPECT_EQ(asked.dmPelsWidth, before.dmPelsWidth);
        EXPECT_EQ(asked.dmPelsHeight, before.dmPelsHeight);
        EXPECT_EQ(rig.display.now().dmPelsWidth, before.dmPelsWidth);
    }

    const bool larger = screen.width > 1024 && screen.height > 768;
    EXPECT_EQ(rig.res.RestoreResolution(), larger);
    EXPECT_EQ(rig.display.requests.size(), larger ? 2u : 1u);
    const ModeRecord after = rig.display.now();
    EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
    EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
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
// way back is as well.
TEST(ModChangeResOnWin32, SwitchesTheXServerToTheGameAndBack)
{
    ScreenSize screen;
    const char* ack = std::getenv("QLMR_SWITCH_ACK");
    if (!xScreen(screen) || !ack)
        GTEST_SKIP() << "needs a display whose modes switch (the dummy Xorg server)";
    Rig rig;
    ASSERT_TRUE(rig.res.CheckPortraitMode());
    ASSERT_NE(rig.res.savedMode().frequency, 0) << "the dummy Xorg server reports a rate";
    rig.res.SetGameResolution();
    const ModeRecord game = rig.display.now();
    EXPECT_EQ(game.dmPelsWidth, 1024u);
    EXPECT_EQ(game.dmPelsHeight, 768u);
    std::printf("QLMR-SWITCHED %ux%u\n", unsigned(game.dmPelsWidth), unsigned(game.dmPelsHeight));
    std::fflush(stdout);
    const bool seen = acknowledged(ack);

    EXPECT_TRUE(rig.res.RestoreResolution());
    const ModeRecord back = rig.display.now();
    EXPECT_EQ(back.dmPelsWidth, screen.width);
    EXPECT_EQ(back.dmPelsHeight, screen.height);
    std::printf("QLMR-RESTORED %ux%u\n", unsigned(back.dmPelsWidth), unsigned(back.dmPelsHeight));
    std::fflush(stdout);
    EXPECT_TRUE(seen) << "the driver never saw the game's mode with xrandr";
}

} // namespace
