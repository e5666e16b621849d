#include "gamepad/pad_source.h"
#include "tests/fakes/test_pad.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

/// Polls until an event of this kind comes (SDL notices a virtual pad on its next update).
Pad::Event waitFor(Pad::Source& source, Pad::Event::Kind kind)
{
    for (int i = 0; i < 200; ++i) {
        for (const Pad::Event& event : source.poll())
            if (event.kind == kind)
                return event;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no event of kind " << static_cast<int>(kind);
    return {};
}

} // namespace

TEST(SdlPads, AVirtualPadIsAddedMovedAndPulledOut)
{
    std::string why;
    const std::unique_ptr<Pad::Source> source = Pad::openSdlSource(why);
    ASSERT_TRUE(source) << why;
    Pad::TestPad pad;
    ASSERT_TRUE(pad.drive("attach Test Pad", why)) << why;
    const Pad::Event added = waitFor(*source, Pad::Event::Kind::Added);
    EXPECT_EQ(added.name, "Test Pad");

    ASSERT_TRUE(pad.drive("axis leftx 20000", why)) << why;
    const Pad::Event axis = waitFor(*source, Pad::Event::Kind::Axis);
    EXPECT_EQ(axis.pad, added.pad);
    EXPECT_EQ(axis.axis, Pad::Axis::LeftX);
    EXPECT_EQ(axis.value, 20000);

    ASSERT_TRUE(pad.drive("button dpleft down", why)) << why;
    const Pad::Event button = waitFor(*source, Pad::Event::Kind::Button);
    EXPECT_EQ(button.control, Pad::Control::DpadLeft);
    EXPECT_TRUE(button.down);

    ASSERT_TRUE(pad.drive("detach", why)) << why;
    const Pad::Event removed = waitFor(*source, Pad::Event::Kind::Removed);
    EXPECT_EQ(removed.pad, added.pad);
    EXPECT_EQ(removed.name, "Test Pad");
}

// The commands the end-to-end tests move their pad with.
TEST(TestPad, CommandsItCannotFollowAreRefusedWithTheReason)
{
    std::string why;
    const std::unique_ptr<Pad::Source> source = Pad::openSdlSource(why);
    ASSERT_TRUE(source) << why;
    Pad::TestPad pad;
    EXPECT_FALSE(pad.drive("button a down", why));
    EXPECT_EQ(why, "no test pad is attached");
    ASSERT_TRUE(pad.drive("attach Test Pad", why)) << why;
    for (const char* bad : {"button z down", "button a sideways", "axis leftx 40000",
                            "axis leftz 1", "axis leftx", "jump"}) {
        why.clear();
        EXPECT_FALSE(pad.drive(bad, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    EXPECT_FALSE(pad.drive("attach Another", why));
}
