#include "presentation/display_modes_xrandr.h"
#include "tests/fakes/fake_screen_outputs.h"
#include "tests/fakes/fake_setting_guard.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Steps = std::vector<std::string>;
using Mode = ScreenOutputs::Mode;
using Output = ScreenOutputs::Output;
using Centre = std::optional<std::pair<int, int>>;

// The user's desktop, the game's size at three rates, and other sizes an output offers.
const Mode User{1, 1280, 1024, 60.02};
const Mode Game60{10, 1024, 768, 60.0};
const Mode Game75{11, 1024, 768, 75.0};
const Mode Game85{12, 1024, 768, 85.0};
const Mode Small{20, 800, 600, 60.32};
const Mode Wide{30, 1024, 600, 74.0};
const std::vector<Mode> Offered = {User, Game60, Game75, Game85, Small, Wide};

constexpr std::uint64_t Window = 7;

Output output(std::string name, bool primary = true, int x = 0, std::vector<Mode> modes = Offered)
{
    return {std::move(name), primary, x, 0, User, std::move(modes)};
}

// The mode switch hands on the X screen's depth, which the backend leaves as it is.
DisplayMode request(int width, int height, int rate, const std::string& outputName = "DUMMY0")
{
    return {outputName, width, height, 24, rate};
}

/// The backend over a fake screen of the given outputs, for a 1024x768 game; the screen's
/// switches and the guard's claims go to one step log.
struct Rig
{
    explicit Rig(std::vector<Output> outputs, std::uint64_t window = 0, Centre centre = {},
                 bool xwayland = false)
    {
        auto fake = std::make_unique<FakeScreenOutputs>(steps);
        fake->screen = std::move(outputs);
        fake->centre = centre;
        fake->xwayland = xwayland;
        screen = fake.get();
        modes = DisplayModesXrandr::create(
            std::move(fake), window, 1024, 768, guard,
            [this](DisplayModesXrandr::Severity severity, const std::string& line) {
                if (severity == DisplayModesXrandr::Severity::Warning)
                    warnings.push_back(line);
            },
            reason);
    }

    Steps steps;
    Steps warnings;
    std::string reason;
    FakeSettingGuard guard{steps};
    FakeScreenOutputs* screen = nullptr;
    std::unique_ptr<DisplayModesXrandr> modes;
};

struct Step
{
    DisplayMode asked;
    bool refused;
    Steps heard;
};

void play(Rig& rig, const std::vector<Step>& steps)
{
    ASSERT_TRUE(rig.modes) << rig.reason;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        rig.steps.clear();
        rig.warnings.clear();
        rig.screen->refuse = steps[i].refused;
        rig.modes->requestMode(steps[i].asked);
        EXPECT_EQ(rig.steps, steps[i].heard);
        if (steps[i].refused) {
            ASSERT_EQ(rig.warnings.size(), 1u);
            EXPECT_NE(rig.warnings[0].find("the server refused"), std::string::npos);
        } else {
            EXPECT_EQ(rig.warnings, Steps{});
        }
    }
}

TEST(DisplayModesXrandr, TheUsersModeIsClaimedBeforeTheSwitchAndReleasedAfterTheSwitchBack)
{
    Rig rig({output("DUMMY0")});
    play(rig, {
                  {request(1024, 768, 60), false, {"claim mode:DUMMY0 1 10", "setMode DUMMY0 10"}},
                  // A second switch keeps the user's mode as the one to restore.
                  {request(800, 600, 60), false, {"claim mode:DUMMY0 1 20", "setMode DUMMY0 20"}},
                  {request(800, 600, 60), false, {}},
                  {request(1280, 1024, 60), false, {"setMode DUMMY0 1", "release mode:DUMMY0"}},
                  {request(1280, 1024, 60), false, {}},
                  {request(1024, 768, 75), false, {"claim mode:DUMMY0 1 11", "setMode DUMMY0 11"}},
              });
}

TEST(DisplayModesXrandr, ARefusedSwitchKeepsTheClaimUntilTheUsersModeIsBack)
{
    Rig rig({output("DUMMY0")});
    play(rig, {
                  {request(1024, 768, 60), true, {"claim mode:DUMMY0 1 10", "setMode DUMMY0 10"}},
                  // The user's mode is still shown: nothing to switch, only the claim to drop.
                  {request(1280, 1024, 60), false, {"release mode:DUMMY0"}},
                  {request(1024, 768, 60), false, {"claim mode:DUMMY0 1 10", "setMode DUMMY0 10"}},
                  {request(1280, 1024, 60), true, {"setMode DUMMY0 1"}},
                  {request(1024, 768, 75), true, {"claim mode:DUMMY0 1 11", "setMode DUMMY0 11"}},
                  {request(1280, 1024, 60), false, {"setMode DUMMY0 1", "release mode:DUMMY0"}},
              });
}

TEST(DisplayModesXrandr, SwitchesTheOutputUnderTheWindowElseThePrimaryElseTheFirst)
{
    struct Row
    {
        std::vector<Output> outputs;
        std::uint64_t window;
        Centre centre;
        std::string chosen;
    };
    // LEFT spans x 0..1279 and RIGHT 1280..2559, both 1024 high.
    const auto left = [](bool primary) { return output("LEFT", primary, 0); };
    const auto right = [](bool primary) { return output("RIGHT", primary, 1280); };
    const std::vector<Row> rows = {
        {{left(true), right(false)}, Window, std::pair{1300, 500}, "RIGHT"},
        {{left(true), right(false)}, Window, std::pair{1280, 0}, "RIGHT"},
        {{left(false), right(true)}, Window, std::pair{1279, 1023}, "LEFT"},
        {{left(false), right(true)}, Window, std::pair{1279, 1024}, "RIGHT"},
        {{left(false), right(true)}, Window, std::pair{-1, 5}, "RIGHT"},
        {{left(false), right(true)}, Window, std::nullopt, "RIGHT"},
        {{left(false), right(true)}, 0, std::pair{10, 10}, "RIGHT"},
        {{right(false), left(false)}, Window, std::pair{5000, 0}, "RIGHT"},
        {{left(false), right(false)}, 0, std::nullopt, "LEFT"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        Rig rig(rows[i].outputs, rows[i].window, rows[i].centre);
        ASSERT_TRUE(rig.modes) << rig.reason;
        const std::optional<DisplayMode> current = rig.modes->currentMode();
        ASSERT_TRUE(current);
        EXPECT_EQ(current->output, rows[i].chosen);
        // A request that names no output goes where a query would have read.
        rig.modes->requestMode(request(1024, 768, 60, ""));
        const std::string& name = rows[i].chosen;
        EXPECT_EQ(rig.steps, (Steps{"claim mode:" + name + " 1 10", "setMode " + name + " 10"}));
    }
}

TEST(DisplayModesXrandr, ReadsTheOutputsModeAtTheScreensDepthAndAWholeRate)
{
    struct Row
    {
        Mode current;
        int refresh;
    };
    const std::vector<Row> rows = {
        {User, 60},
        {{40, 1920, 1080, 74.5}, 75},
        {{41, 1920, 1080, 59.94}, 60},
        // A mode without timings: at 0 Hz the mode switch would take the rate for unknown and
        // ask the output again for the mode it shows instead of the game's.
        {{42, 1920, 1080, 0.0}, 60},
        {{43, 1920, 1080, 0.4}, 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.current.refresh) + "Hz");
        Output shown = output("DUMMY0");
        shown.current = row.current;
        shown.modes.push_back(row.current);
        Rig rig({shown});
        ASSERT_TRUE(rig.modes) << rig.reason;
        EXPECT_EQ(rig.modes->currentMode(),
                  (DisplayMode{"DUMMY0", row.current.width, row.current.height, 24, row.refresh}));
        EXPECT_EQ(rig.warnings, Steps{});
    }
}

TEST(DisplayModesXrandr, AnOutputGoneSinceTheStartCannotBeRead)
{
    Rig rig({output("DUMMY0")});
    ASSERT_TRUE(rig.modes) << rig.reason;
    rig.screen->screen.clear();
    EXPECT_EQ(rig.modes->currentMode(), std::nullopt);
    EXPECT_EQ(rig.warnings.size(), 1u);
}

TEST(DisplayModesXrandr, AsksForTheModeOfExactlyTheSizeAtTheNearestRate)
{
    struct Row
    {
        DisplayMode asked;
        std::optional<std::uint64_t> chosen;
    };
    const std::vector<Row> rows = {
        {request(1024, 768, 60), Game60.id},
        {request(1024, 768, 70), Game75.id},
        // Halfway between two rates: the one the output lists first.
        {request(1024, 768, 80), Game75.id},
        {request(1024, 768, 81), Game85.id},
        {request(1024, 768, 200), Game85.id},
        {request(1024, 768, 0), Game60.id},
        {request(1024, 600, 60), Wide.id},
        {request(800, 600, 85), Small.id},
        // Sizes the output does not offer, and an output that is gone: nothing is asked.
        {request(640, 480, 60), std::nullopt},
        {request(768, 1024, 60), std::nullopt},
        {request(1024, 768, 60, "GONE"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.asked.width) + "x" + std::to_string(row.asked.height) +
                     "@" + std::to_string(row.asked.refresh) + " on " + row.asked.output);
        Rig rig({output("DUMMY0")});
        ASSERT_TRUE(rig.modes) << rig.reason;
        rig.modes->requestMode(row.asked);
        if (row.chosen) {
            const std::string id = std::to_string(*row.chosen);
            EXPECT_EQ(rig.steps, (Steps{"claim mode:DUMMY0 1 " + id, "setMode DUMMY0 " + id}));
            EXPECT_EQ(rig.warnings, Steps{});
        } else {
            EXPECT_EQ(rig.steps, Steps{});
            EXPECT_EQ(rig.warnings.size(), 1u);
        }
    }
}

TEST(DisplayModesXrandr, IsNotMadeForAnOutputThatCannotSwitchToTheGamesSize)
{
    struct Row
    {
        std::vector<Output> outputs;
        Centre centre;
        bool made;
        bool xwayland = false;
    };
    const std::vector<Row> rows = {
        {{output("DUMMY0", true, 0, {User, Game60})}, std::nullopt, true},
        {{}, std::nullopt, false},
        {{output("DUMMY0", true, 0, {Game60})}, std::nullopt, false},
        {{output("DUMMY0", true, 0, {User, Small})}, std::nullopt, false},
        // The output under the window is the one that counts, not the primary.
        {{output("LEFT", true, 0), output("RIGHT", false, 1280, {User, Small})},
         std::pair{1300, 500},
         false},
        // Xwayland offers the game's size, but only as a mode it emulates.
        {{output("XWAYLAND0", true, 0, {User, Game60})}, std::nullopt, false, true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        Rig rig(rows[i].outputs, Window, rows[i].centre, rows[i].xwayland);
        EXPECT_EQ(rig.modes != nullptr, rows[i].made);
        EXPECT_EQ(rig.reason.empty(), rows[i].made);
        EXPECT_EQ(rig.steps, Steps{});
        if (rows[i].xwayland) {
            EXPECT_NE(rig.reason.find("Xwayland"), std::string::npos) << rig.reason;
        }
    }
}

} // namespace
