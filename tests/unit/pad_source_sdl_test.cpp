#include "gamepad/pad_source.h"
#include "tests/fakes/test_pad.h"

#include <chrono>
#include <cstdlib>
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
    for (const char* bad :
         {"attach-usb 28de Name", "attach-usb 0x28de/ Name", "attach-usb 0x28de/0x1205",
          "attach-usb 0x1028de/0x1205 Name", "attach-usb 0x28de/0x12z5 Name"}) {
        why.clear();
        EXPECT_FALSE(pad.drive(bad, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

// Steam lists the real pads it hands on as its virtual one; SDL leaves the system's alone
// itself, but not its virtual pads, with which the source is tried here.
TEST(SdlPads, PadsSteamTellsSdlToIgnoreAreNeverAdded)
{
    setenv("SDL_GAMECONTROLLER_IGNORE_DEVICES", "0x28de/0x1205,0x28de/0x11ff", 1);
    setenv("SDL_GAMECONTROLLER_ALLOW_STEAM_VIRTUAL_GAMEPAD", "1", 1);
    std::string why;
    const std::unique_ptr<Pad::Source> source = Pad::openSdlSource(why);
    unsetenv("SDL_GAMECONTROLLER_IGNORE_DEVICES");
    unsetenv("SDL_GAMECONTROLLER_ALLOW_STEAM_VIRTUAL_GAMEPAD");
    ASSERT_TRUE(source) << why;
    struct Row
    {
        const char* command;
        bool added;
    };
    const Row rows[] = {
        {"attach-usb 0x28de/0x1205 Steam Deck Controls", false},
        {"attach-usb 0x28de/0x11ff Steam Virtual Gamepad", true},
        {"attach-usb 0x045e/0x028e Another Pad", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        Pad::TestPad pad;
        ASSERT_TRUE(pad.drive(row.command, why)) << why;
        ASSERT_TRUE(pad.drive("button a down", why)) << why;
        std::vector<Pad::Event> events;
        // Long enough for SDL to notice the pad and its button (a few of its updates).
        for (int i = 0; i < 40; ++i) {
            for (const Pad::Event& event : source->poll())
                events.push_back(event);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (row.added) {
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.front().kind, Pad::Event::Kind::Added);
            EXPECT_EQ(events.front().name, std::string(row.command).substr(25));
        } else {
            EXPECT_TRUE(events.empty()) << events.front().name;
        }
        ASSERT_TRUE(pad.drive("detach", why)) << why;
        while (!source->poll().empty()) {
        }
    }
}
