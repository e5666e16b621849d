#include "gamepad/ignored_pads.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

TEST(IgnoredPads, AsSteamTellsSdlThroughItsVariables)
{
    using Ids = std::pair<std::uint16_t, std::uint16_t>;
    const Ids deck{0x28de, 0x1205};
    const Ids steamVirtual{0x28de, 0x11ff};
    const Ids xbox{0x045e, 0x028e};
    const std::string listFile = ::testing::TempDir() + "ignored-pads.txt";
    {
        std::ofstream file(listFile);
        file << "0x28de/0x1205,\n0x045e/0x028e\n";
    }
    struct Row
    {
        const char* name;
        std::optional<std::string> ignore, except, allow;
        std::vector<Ids> ignored, kept;
    };
    const Row rows[] = {
        {"nothing set", {}, {}, {}, {}, {deck, steamVirtual, xbox}},
        {"Steam's list", "0x28de/0x1205,0x045e/0x028e", {}, "1", {deck, xbox}, {steamVirtual}},
        {"upper case, spaces, a trailing comma",
         "0x28DE/0x1205, 0X045E/0X028E,",
         {},
         {},
         {deck, xbox},
         {steamVirtual}},
        {"from a file", "@" + listFile, {}, {}, {deck, xbox}, {steamVirtual}},
        {"a file that is not there", "@/nonexistent/list", {}, {}, {}, {deck, xbox}},
        {"pieces that are no pair are passed over",
         "junk,0x28de,0x28de/,/0x1205,0x045e/0x028e",
         {},
         {},
         {xbox},
         {deck}},
        {"ids beyond 16 bits are no ids", "0x128de/0x1205", {}, {}, {}, {deck}},
        // Steam's virtual pad is spared only where Steam says so.
        {"the virtual pad listed, allowed",
         "0x28de/0x11ff,0x28de/0x1205",
         {},
         "1",
         {deck},
         {steamVirtual}},
        {"the virtual pad listed, not allowed", "0x28de/0x11ff", {}, "0", {steamVirtual}, {deck}},
        {"the virtual pad listed, allowed in words",
         "0x28de/0x11ff",
         {},
         "True",
         {},
         {steamVirtual}},
        {"the virtual pad listed, allowed false", "0x28de/0x11ff", {}, "FALSE", {steamVirtual}, {}},
        // An except list keeps only the pads it names; the ignore list then says nothing.
        {"only the virtual pad",
         "0x045e/0x028e",
         "0x28de/0x11ff",
         {},
         {deck, xbox},
         {steamVirtual}},
        {"an empty except list", "0x045e/0x028e", "", {}, {xbox}, {deck}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Pad::IgnoredPads pads(row.ignore, row.except, row.allow);
        for (const Ids& ids : row.ignored)
            EXPECT_TRUE(pads.ignores(ids.first, ids.second)) << std::hex << ids.second;
        for (const Ids& ids : row.kept)
            EXPECT_FALSE(pads.ignores(ids.first, ids.second)) << std::hex << ids.second;
    }
}
