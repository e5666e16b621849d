#include "shell/repeat_folding.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const std::string Channel = "warning quillmoor.channel";

TEST(RepeatFolding, AMessageIsKnownByItsSourceAndItsTextButNotItsNumbers)
{
    struct Case
    {
        const char* source;
        const char* text;
        const char* kind;
    } cases[] = {
        {"w a", "read 12 bytes of 3400", "w a\nread # bytes of #"},
        {"w a", "read 7 bytes of 9", "w a\nread # bytes of #"},
        {"w b", "read 7 bytes of 9", "w b\nread # bytes of #"},
        {"w a", "no digits", "w a\nno digits"},
        {"w a", "v1.2.3", "w a\nv#.#.#"},
        {"w a", "", "w a\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepeatFolding::kindOf(c.source, c.text), c.kind) << c.text;
}

TEST(RepeatFolding, WritesTheFirstFewThenCountsAndCountsOutOnceTheFloodStops)
{
    RepeatFolding folding;
    Lines written;
    std::int64_t now = 0;
    const auto take = [&](const std::string& source, const std::string& text) {
        for (const std::string& line : folding.take(source, text, now))
            written.push_back(line);
    };
    take(Channel, "before the flood");
    // Two warnings that alternate, as one command that logs twice each time it comes.
    for (int i = 0; i < 25'000; ++i) {
        take(Channel, "config.dat is missing (" + std::to_string(i) + ")");
        take(Channel, "using the default configuration");
        now += 1;
    }
    Lines expected{Channel + ": before the flood"};
    for (int i = 0; i < RepeatFolding::WrittenInFull; ++i) {
        expected.push_back(Channel + ": config.dat is missing (" + std::to_string(i) + ")");
        expected.push_back(Channel + ": using the default configuration");
    }
    EXPECT_EQ(written, expected);

    // The flood stops; the next message, a while later, comes after the counts.
    now += RepeatFolding::QuietAfterMs;
    take("error quillmoor.player", "the player cannot go on");
    const int counted = 25'000 - RepeatFolding::WrittenInFull;
    ASSERT_EQ(written.size(), expected.size() + 3);
    EXPECT_EQ(written[expected.size()], Channel + ": ... and " + std::to_string(counted) +
                                            " more like \"config.dat is missing (0)\"");
    EXPECT_EQ(written[expected.size() + 1], Channel + ": ... and " + std::to_string(counted) +
                                                " more like \"using the default configuration\"");
    EXPECT_EQ(written.back(), "error quillmoor.player: the player cannot go on");

    // Once quiet, the message is news again.
    written.clear();
    take(Channel, "using the default configuration");
    EXPECT_EQ(written, Lines{Channel + ": using the default configuration"});
}

TEST(RepeatFolding, AFloodThatGoesOnIsCountedOutOnceAMinute)
{
    RepeatFolding folding;
    Lines written;
    for (std::int64_t now = 0; now < 150'000; now += 10) {
        for (const std::string& line :
             folding.take("warning quillmoor.page", "Unable to lock", now))
            written.push_back(line);
    }
    // Five in full (0 to 40 ms), then a count a minute after the fifth of what came since (50 to
    // 60030 ms), and a minute later again (60040 to 120030 ms); the rest when the log ends. Not
    // one of the 15000 is lost.
    ASSERT_EQ(written.size(), 7u);
    EXPECT_EQ(written[5], "warning quillmoor.page: ... and 5999 more like \"Unable to lock\"");
    EXPECT_EQ(written[6], "warning quillmoor.page: ... and 6000 more like \"Unable to lock\"");
    const Lines rest = folding.flush();
    EXPECT_EQ(rest, Lines{"warning quillmoor.page: ... and 2996 more like \"Unable to lock\""});
    EXPECT_TRUE(folding.flush().empty());
}

TEST(RepeatFolding, ATimerCountsOutAFloodThatStoppedWithNothingAfterIt)
{
    RepeatFolding folding;
    for (int i = 0; i < 8; ++i)
        folding.take("w", "again", i);
    EXPECT_TRUE(folding.due(100).empty());
    EXPECT_EQ(folding.due(7 + RepeatFolding::QuietAfterMs),
              Lines{"w: ... and 3 more like \"again\""});
    EXPECT_TRUE(folding.due(1'000'000).empty());
}

TEST(RepeatFolding, ManyDifferentMessagesKeepItsMemoryBounded)
{
    RepeatFolding folding;
    // A message flooded first, then more different ones than it tracks.
    for (int i = 0; i < 10; ++i)
        folding.take("w", "flood", 0);
    Lines written;
    for (std::size_t i = 0; i < RepeatFolding::MostTracked; ++i) {
        for (const std::string& line : folding.take("w", "unique " + std::string(i + 1, 'x'), 1))
            written.push_back(line);
    }
    // The flood's count came out when it made room, before the last new message.
    ASSERT_EQ(written.size(), RepeatFolding::MostTracked + 1);
    EXPECT_EQ(written[written.size() - 2], "w: ... and 5 more like \"flood\"");
    EXPECT_TRUE(folding.flush().empty());
}

TEST(RepeatFolding, ALongSampleIsCutInItsCount)
{
    RepeatFolding folding;
    const std::string text(5000, 'y');
    for (int i = 0; i <= RepeatFolding::WrittenInFull; ++i)
        folding.take("w", text, 0);
    const Lines rest = folding.flush();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], "w: ... and 1 more like \"" + std::string(200, 'y') + "...\"");
}

} // namespace
