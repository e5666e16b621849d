#include "presentation/display_modes_null.h"
#include "presentation/mod_change_res.h"
#include "tests/fakes/fake_display_modes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Screen = DisplayModesNull::Screen;
using Mode = FakeDisplayModes::Mode;

Mode reported(const ModeRecord& record)
{
    return {record.dmPelsWidth, record.dmPelsHeight, record.dmBitsPerPel,
            record.dmDisplayFrequency};
}

TEST(DisplayModesNull, ReportsTheScreenWithARealDepthAndRate)
{
    struct Row
    {
        Screen screen;
        Mode mode;
    };
    const std::vector<Row> rows = {
        {{1280, 1024, 24, 60}, {1280, 1024, 24, 60}},
        {{1920, 1080, 0, 0}, {1920, 1080, 32, 60}},
        {{768, 1024, 30, -1}, {768, 1024, 30, 60}},
        {{2560, 1440, 32, 144}, {2560, 1440, 32, 144}},
    };
    for (const Row& row : rows) {
        DisplayModesNull display([&] { return row.screen; });
        ModeRecord record;
        display.currentMode(record);
        EXPECT_EQ(reported(record), row.mode);
    }
}

TEST(DisplayModesNull, AScreenOfUnknownSizeLeavesTheRecordAlone)
{
    for (const Screen screen : {Screen{0, 0, 24, 60}, Screen{1280, 0, 24, 60}}) {
        DisplayModesNull display([&] { return screen; });
        ModeRecord record;
        record.dmPelsWidth = 800;
        record.dmPelsHeight = 600;
        const ModeRecord before = record;
        display.currentMode(record);
        EXPECT_EQ(record, before);
    }
}

TEST(DisplayModesNull, TheGameModeIsNeverTakenAndTheDesktopStaysTheSavedMode)
{
    const Screen screen{1366, 768, 24, 60};
    DisplayModesNull display([&] { return screen; });
    PresentationState state{1024, 768, "Quillmoor", 30, false};
    std::vector<std::string> messages;
    modChangeRes res(display, state, [&](const std::string& text, const std::string&) {
        messages.push_back(text);
    });
    ASSERT_TRUE(res.CheckPortraitMode());
    res.SetGameResolution();
    res.SetGameResolution();
    EXPECT_EQ(res.savedMode(), (ModeValues{1366, 768, 24, 60}));
    EXPECT_EQ(res.lastApplied(), (ModeValues{1024, 768, 24, 60}));
    EXPECT_TRUE(messages.empty());
}

TEST(DisplayModesNull, APortraitScreenIsRefusedAtStart)
{
    DisplayModesNull display([] { return Screen{768, 1024, 24, 60}; });
    PresentationState state{1024, 768, "Quillmoor", 30, false};
    std::vector<std::string> captions;
    modChangeRes res(display, state, [&](const std::string&, const std::string& caption) {
        captions.push_back(caption);
    });
    EXPECT_FALSE(res.CheckPortraitMode());
    EXPECT_EQ(captions, std::vector<std::string>{"Resolution Issue"});
}

} // namespace
