#include "presentation/mod_change_res.h"
#include "tests/fakes/fake_display_modes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Mode = FakeDisplayModes::Mode;

constexpr std::uint32_t AllFourFields = 0x005C0000;
const std::string PortraitText = "This game does not support portrait mode resolutions. Please set "
                                 "your monitor to Landscape mode and restart the game.";

struct Rig
{
    explicit Rig(Mode desktop = {1280, 1024, 32, 60}) { display.setCurrent(desktop); }

    PresentationState state{1024, 768, "Quillmoor", 30, false};
    FakeDisplayModes display;
    std::vector<std::string> messages;
    modChangeRes res{display, state, [this](const std::string& text, const std::string& caption) {
                         messages.push_back(text + " | " + caption);
                     }};
};

Mode askedFor(const ModeRecord& record)
{
    return {record.dmPelsWidth, record.dmPelsHeight, record.dmBitsPerPel,
            record.dmDisplayFrequency};
}

// What a request must carry: the record as the query left it, with the four values and the
// field bits written.
ModeRecord requestFrom(ModeRecord record, Mode mode)
{
    record.dmPelsWidth = mode.width;
    record.dmPelsHeight = mode.height;
    record.dmBitsPerPel = mode.bits;
    record.dmDisplayFrequency = mode.frequency;
    record.dmFields = AllFourFields;
    return record;
}

} // namespace

TEST(ChangeResolution, EachRowWritesRecordsAndRequestsItsOwnShare)
{
    struct Row
    {
        const char* name;
        ModeValues args;
        bool requests;
        Mode asked;
        ModeValues lastAfter;
    };
    // The queried record says 1920x1080 32bit 60Hz; the last applied values differ from it in
    // every aspect, so each request shows where each of its values came from.
    const Mode queried{1920, 1080, 32, 60};
    const ModeValues last{1280, 1024, 16, 75};
    const Row rows[] = {
        {"1 ChangeResol", {800, 600, 0, 0}, true, {800, 600, 16, 75}, {800, 600, 16, 75}},
        {"2 ChangeColor", {0, 0, 24, 0}, true, {1280, 1024, 24, 75}, {1280, 1024, 24, 75}},
        {"3 ChangeFreq", {0, 0, 0, 85}, true, {1280, 1024, 16, 85}, {1280, 1024, 16, 85}},
        {"4 ChangeAll", {1024, 768, 32, 60}, true, {1024, 768, 32, 60}, {1024, 768, 32, 60}},
        {"5 all zero", {0, 0, 0, 0}, false, {}, last},
        {"6 width only", {1024, 0, 32, 60}, true, queried, last},
        {"6 height only", {0, 768, 0, 0}, true, queried, last},
        {"6 no rate", {1024, 768, 32, 0}, true, queried, last},
        {"6 no depth", {1024, 768, 0, 60}, true, queried, last},
        {"6 depth and rate", {0, 0, 16, 60}, true, queried, last},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig{queried};
        ASSERT_TRUE(rig.res.CheckPortraitMode());
        rig.res.RecordAppliedMode(last.width, last.height, last.colorBits, last.frequency,
                                  "ChangeAll");

        const bool requested = rig.res.ChangeResolution(row.args.width, row.args.height,
                                                        row.args.colorBits, row.args.frequency);

        EXPECT_EQ(requested, row.requests);
        EXPECT_EQ(rig.res.lastApplied(), row.lastAfter);
        if (row.requests) {
            ASSERT_EQ(rig.display.requests.size(), 1u);
            EXPECT_EQ(rig.display.requests[0], requestFrom(rig.display.current, row.asked));
        } else {
            EXPECT_TRUE(rig.display.requests.empty());
        }
    }
}

TEST(ChangeResolution, BeforeAnyQueryTheRecordIsZeroAndKeepsItsSizeFieldZero)
{
    Rig rig;
    EXPECT_TRUE(rig.res.ChangeResolution(0, 0, 16, 0));

    ModeRecord expected;
    expected.dmBitsPerPel = 16;
    expected.dmFields = AllFourFields;
    ASSERT_EQ(rig.display.requests.size(), 1u);
    EXPECT_EQ(rig.display.requests[0], expected);
    EXPECT_EQ(rig.display.queries, 0);
}

TEST(RecordAppliedMode, OnlyTheExactNamesUpdateTheirAspects)
{
    struct Row
    {
        const char* name;
        ModeValues after;
    };
    const ModeValues before{1, 2, 3, 4};
    const Row rows[] = {
        {"ChangeResol", {10, 20, 3, 4}},
        {"ChangeColor", {1, 2, 30, 4}},
        {"ChangeFreq", {1, 2, 3, 40}},
        {"ChangeAll", {10, 20, 30, 40}},
        {"changeall", before},
        {"ChangeRes", before},
        {"", before},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.res.RecordAppliedMode(1, 2, 3, 4, "ChangeAll");
        rig.res.RecordAppliedMode(10, 20, 30, 40, row.name);
        EXPECT_EQ(rig.res.lastApplied(), row.after);
        EXPECT_TRUE(rig.display.requests.empty());
    }
}

TEST(CheckPortraitMode, RefusesOnlyADisplayTallerThanWide)
{
    struct Row
    {
        Mode current;
        bool landscape;
    };
    const Row rows[] = {
        {{768, 1024, 32, 60}, false},
        {{600, 800, 16, 75}, false},
        {{1024, 1024, 32, 60}, true},
        {{1280, 1024, 32, 60}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.current));
        Rig rig{row.current};
        EXPECT_EQ(rig.res.CheckPortraitMode(), row.landscape);
        const std::vector<std::string> expected =
            row.landscape ? std::vector<std::string>{}
                          : std::vector<std::string>{PortraitText + " | Resolution Issue"};
        EXPECT_EQ(rig.messages, expected);
        const ModeValues saved{static_cast<std::int16_t>(row.current.width),
                               static_cast<std::int16_t>(row.current.height),
                               static_cast<std::int16_t>(row.current.bits),
                               static_cast<std::int16_t>(row.current.frequency)};
        EXPECT_EQ(rig.res.savedMode(), saved);
        EXPECT_TRUE(rig.display.requests.empty());
    }
}

TEST(RestoreResolution, RestoresOnlyADesktopLargerThan1024x768BothWays)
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
        // The thresholds are fixed numbers: a smaller game changes nothing.
        rig.state.GameWidth = 640;
        rig.state.GameHeight = 480;
        ASSERT_TRUE(rig.res.CheckPortraitMode());

        EXPECT_EQ(rig.res.RestoreResolution(), row.restores);
        if (row.restores) {
            ASSERT_EQ(rig.display.requests.size(), 1u);
            EXPECT_EQ(rig.display.requests[0], requestFrom(rig.display.current, row.desktop));
        } else {
            EXPECT_TRUE(rig.display.requests.empty());
        }
    }
}

TEST(SetGameResolution, AsksForTheGameSizeAtTheReportedDepthAndRate)
{
    struct Row
    {
        const char* name;
        Mode reported;
        bool queryFails;
        Mode asked;
        ModeValues lastAfter;
    };
    const Row rows[] = {
        {"desktop 32bit 60Hz",
         {1280, 1024, 32, 60},
         false,
         {1024, 768, 32, 60},
         {1024, 768, 32, 60}},
        {"desktop 16bit 75Hz",
         {1920, 1080, 16, 75},
         false,
         {1024, 768, 16, 75},
         {1024, 768, 16, 75}},
        {"depth with upper bits",
         {1280, 1024, 0x10020, 60},
         false,
         {1024, 768, 32, 60},
         {1024, 768, 32, 60}},
        // One of depth and rate zero: the display is asked again for what it reported.
        {"rate 0", {1280, 1024, 32, 0}, false, {1280, 1024, 32, 0}, {0, 0, 0, 0}},
        {"depth 0", {1280, 1024, 0, 60}, false, {1280, 1024, 0, 60}, {0, 0, 0, 0}},
        {"rate 0, depth with upper bits",
         {1280, 1024, 0x10020, 0},
         false,
         {1280, 1024, 32, 0},
         {0, 0, 0, 0}},
        // Both zero, as a failed first query leaves them: the size alone, depth and rate zero.
        {"failed first query", {1280, 1024, 32, 60}, true, {1024, 768, 0, 0}, {1024, 768, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig{row.reported};
        rig.display.queryFails = row.queryFails;

        rig.res.SetGameResolution();

        EXPECT_EQ(rig.display.queries, 1);
        ASSERT_EQ(rig.display.requests.size(), 1u);
        const ModeRecord queried = row.queryFails ? ModeRecord{} : rig.display.current;
        EXPECT_EQ(rig.display.requests[0], requestFrom(queried, row.asked));
        EXPECT_EQ(rig.res.lastApplied(), row.lastAfter);
    }
}

TEST(SetGameResolution, AFailedQueryKeepsTheRecordAndSavedModeOfTheLastOne)
{
    Rig rig{{1280, 1024, 32, 60}};
    ASSERT_TRUE(rig.res.CheckPortraitMode());
    const ModeRecord queried = rig.display.current;
    rig.display.setCurrent({1920, 1080, 16, 75});
    rig.display.queryFails = true;

    rig.res.SetGameResolution();

    EXPECT_EQ(rig.res.savedMode(), (ModeValues{1280, 1024, 32, 60}));
    ASSERT_EQ(rig.display.requests.size(), 1u);
    EXPECT_EQ(rig.display.requests[0], requestFrom(queried, {1024, 768, 32, 60}));
}

TEST(SetGameResolution, TwoEntriesWithoutARestoreBetweenSaveTheGameMode)
{
    struct Row
    {
        const char* name;
        bool displayTakesGameMode;
        bool restoreBetween;
        ModeValues savedAfter;
        bool restores;
    };
    const ModeValues desktop{1280, 1024, 32, 60};
    const Row rows[] = {
        {"taken, no restore between", true, false, {1024, 768, 32, 60}, false},
        {"taken, restored between", true, true, desktop, true},
        {"refused, no restore between", false, false, desktop, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig{{1280, 1024, 32, 60}};
        rig.display.modes = {{1280, 1024, 32, 60}};
        if (row.displayTakesGameMode)
            rig.display.modes.push_back({1024, 768, 32, 60});
        ASSERT_TRUE(rig.res.CheckPortraitMode());

        rig.res.SetGameResolution();
        if (row.restoreBetween) {
            ASSERT_TRUE(rig.res.RestoreResolution());
        }
        rig.res.SetGameResolution();

        EXPECT_EQ(rig.res.savedMode(), row.savedAfter);
        const std::size_t before = rig.display.requests.size();
        EXPECT_EQ(rig.res.RestoreResolution(), row.restores);
        EXPECT_EQ(rig.display.requests.size(), before + (row.restores ? 1 : 0));
        if (row.restores) {
            EXPECT_EQ(askedFor(rig.display.requests.back()), (Mode{1280, 1024, 32, 60}));
        }
    }
}

TEST(SetGameResolution, ValuesBeyondSixteenBitsAreKeptAtTheLargestThatFits)
{
    Rig rig{{40000, 30000, 32, 70000}};
    ASSERT_TRUE(rig.res.CheckPortraitMode());
    EXPECT_EQ(rig.res.savedMode(), (ModeValues{32767, 30000, 32, 32767}));
}
