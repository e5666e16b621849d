#include "gamepad/pad_layout.h"
#include "gamepad/pad_translator.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Pad::Action;
using Pad::Axis;
using Pad::Control;
using Pad::Key;
using Pad::KeyPress;

namespace {

/// What reached the game, one line each: "Up down", "click up", "switch", "move 10,0".
struct Recorder : Pad::Output
{
    std::vector<std::string> seen;
    double x = 0, y = 0;

    void key(const KeyPress& key, bool down) override
    {
        seen.push_back(Pad::keyName(key) + (down ? " down" : " up"));
    }
    void click(bool down) override { seen.push_back(down ? "click down" : "click up"); }
    void movePointer(double dx, double dy) override
    {
        x += dx;
        y += dy;
    }
    void switchPresentation() override { seen.push_back("switch"); }
    void openKeyboard() override { seen.push_back("keyboard"); }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(PadLayout, TheFileChangesWhatItNamesAndSkipsWhatItCannotRead)
{
    const Pad::ReadLayout read = Pad::readLayout("# my pad\n"
                                                 "a = Enter\n"
                                                 "  B=esc  \r\n"
                                                 "x = q\n"
                                                 "y = none\n"
                                                 "lefttrigger = click\n"
                                                 "leftshoulder = none\n"
                                                 "guide = Keyboard\n"
                                                 "pointer = leftstick\n"
                                                 "\n"
                                                 "z = Space\n"
                                                 "a Space\n"
                                                 "start = Hyper\n"
                                                 "pointer = both\n"
                                                 "dpup = Ü\n");
    EXPECT_EQ(read.layout[Control::A], (Action{Action::Kind::Press, {Key::Enter, 0}}));
    EXPECT_EQ(read.layout[Control::B], (Action{Action::Kind::Press, {Key::Escape, 0}}));
    EXPECT_EQ(read.layout[Control::X], (Action{Action::Kind::Press, {Key::Letter, 'Q'}}));
    EXPECT_EQ(read.layout[Control::Y], Action{});
    EXPECT_EQ(read.layout[Control::LeftTrigger], (Action{Action::Kind::Click, {}}));
    EXPECT_EQ(read.layout[Control::LeftShoulder], Action{});
    EXPECT_EQ(read.layout[Control::Guide], (Action{Action::Kind::Keyboard, {}}));
    EXPECT_EQ(read.layout.pointerStick, Pad::Stick::Left);
    // Lines skipped change nothing: Start and the d-pad keep the default.
    EXPECT_EQ(read.layout[Control::Start], Pad::defaultLayout()[Control::Start]);
    EXPECT_EQ(read.layout[Control::DpadUp], Pad::defaultLayout()[Control::DpadUp]);
    EXPECT_EQ(read.skipped,
              (Lines{"line 11: no control 'z'", "line 12: not \"control = action\": a Space",
                     "line 13: no key 'Hyper' (for start)",
                     "line 14: the pointer is moved by leftstick, rightstick or "
                     "none, not 'both'",
                     "line 15: no key 'Ü' (for dpup)"}));
}

TEST(PadLayout, EveryNameReadsBackAsItself)
{
    for (std::size_t i = 0; i < Pad::ControlCount; ++i) {
        const auto control = static_cast<Control>(i);
        EXPECT_EQ(Pad::controlNamed(Pad::controlName(control)), control);
    }
    for (const char* name : {"Up", "Space", "Enter", "Escape", "Tab", "PageDown", "F12", "A", "7"})
        EXPECT_EQ(Pad::keyName(*Pad::keyNamed(name)), name);
    EXPECT_EQ(Pad::readLayout("").layout, Pad::defaultLayout());
}

TEST(PadTranslator, TheDefaultLayoutGivesTheKeysTheMovieKnows)
{
    const struct
    {
        Control control;
        const char* key;
    } cases[] = {{Control::A, "Space"},       {Control::B, "Escape"},
                 {Control::X, "Enter"},       {Control::Y, "Tab"},
                 {Control::DpadUp, "Up"},     {Control::DpadDown, "Down"},
                 {Control::DpadLeft, "Left"}, {Control::DpadRight, "Right"}};
    for (const auto& c : cases) {
        Recorder out;
        Pad::Translator pads(Pad::defaultLayout(), out);
        pads.button(0, c.control, true);
        pads.button(0, c.control, false);
        EXPECT_EQ(out.seen, (Lines{std::string(c.key) + " down", std::string(c.key) + " up"}))
            << Pad::controlName(c.control);
    }
    Recorder out;
    Pad::Translator pads(Pad::defaultLayout(), out);
    pads.button(0, Control::RightShoulder, true);
    pads.axis(0, Axis::RightTrigger, 30000); // both hold the one button
    pads.button(0, Control::RightShoulder, false);
    pads.axis(0, Axis::RightTrigger, 20000); // still past the release point
    pads.axis(0, Axis::RightTrigger, 0);
    // The left shoulder asks for the on-screen keyboard as it goes down, once.
    pads.button(0, Control::LeftShoulder, true);
    pads.button(0, Control::LeftShoulder, false);
    EXPECT_EQ(out.seen, (Lines{"click down", "click up", "keyboard"}));
}

TEST(PadTranslator, TheLeftStickHoldsTheArrowsBeyondItsDeadZone)
{
    Recorder out;
    Pad::Translator pads(Pad::defaultLayout(), out);
    pads.axis(0, Axis::LeftX, 8000);  // within the dead zone
    pads.axis(0, Axis::LeftX, 20000); // pushed right
    pads.axis(0, Axis::LeftX, 13000); // eased, still beyond the release point
    pads.button(0, Control::DpadRight, true);
    pads.axis(0, Axis::LeftX, 0); // the d-pad still holds Right
    pads.button(0, Control::DpadRight, false);
    pads.axis(0, Axis::LeftY, -32768); // up
    pads.axis(0, Axis::LeftY, 32767);  // straight through to down
    pads.axis(0, Axis::LeftY, 0);
    EXPECT_EQ(out.seen,
              (Lines{"Right down", "Right up", "Up down", "Up up", "Down down", "Down up"}));
}

TEST(PadTranslator, StartAndBackAloneGiveTheirKeysTogetherTheySwitch)
{
    Recorder out;
    Pad::Translator pads(Pad::defaultLayout(), out);
    pads.button(0, Control::Start, true);
    pads.button(0, Control::Start, false);
    pads.button(0, Control::Back, true);
    pads.button(0, Control::Start, true);
    pads.button(0, Control::Back, false);
    pads.button(0, Control::Start, false);
    pads.button(0, Control::Back, true);
    pads.button(0, Control::Back, false);
    EXPECT_EQ(out.seen, (Lines{"Enter down", "Enter up", "switch", "Escape down", "Escape up"}));
}

TEST(PadTranslator, APadPulledOutOrTheGameLeftLetsGoOfEverything)
{
    Recorder out;
    Pad::Translator pads(Pad::defaultLayout(), out);
    pads.axis(0, Axis::LeftX, -32768);
    pads.button(1, Control::A, true);
    pads.button(1, Control::DpadLeft, true);
    pads.padRemoved(0); // the other pad still holds Left
    pads.padRemoved(1);
    EXPECT_EQ(out.seen, (Lines{"Left down", "Space down", "Space up", "Left up"}));

    out.seen.clear();
    pads.button(2, Control::X, true);
    pads.axis(2, Axis::RightTrigger, 32767);
    pads.setInFront(false);
    pads.button(2, Control::Y, true); // away: nothing
    pads.axis(2, Axis::LeftY, 32767);
    pads.advance(1.0);
    pads.setInFront(true);
    pads.button(2, Control::X, false); // let go before: nothing more
    pads.button(2, Control::B, true);
    EXPECT_EQ(out.seen, (Lines{"Enter down", "click down", "Enter up", "click up", "Escape down"}));
}

TEST(PadTranslator, TheRightStickMovesThePointerFasterTheFurtherItIsPushed)
{
    Recorder out;
    Pad::Translator pads(Pad::defaultLayout(), out);
    pads.axis(0, Axis::RightX, 3000); // within the dead zone
    pads.advance(0.5);
    EXPECT_EQ(out.x, 0.0);
    pads.axis(0, Axis::RightX, 16384); // half way
    pads.advance(0.5);
    const double half = out.x;
    EXPECT_GT(half, 0.0);
    pads.axis(0, Axis::RightX, 32767); // all the way
    pads.advance(0.5);
    const double full = out.x - half;
    EXPECT_NEAR(full, Pad::Translator::MaxPointerSpeed * 0.5, 1.0);
    EXPECT_GT(full, 3 * half) << "faster the further, not in proportion";
    pads.axis(0, Axis::RightX, 0);
    pads.axis(0, Axis::RightY, -32768); // up: the screen's y goes down
    pads.advance(0.1);
    EXPECT_LT(out.y, 0.0);
    EXPECT_TRUE(out.seen.empty()) << "the pointer stick presses no key";
}
