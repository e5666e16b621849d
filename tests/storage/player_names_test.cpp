/*
 * Checks PlayerNames against the shared tables of names: each refused name must give a non-empty
 * reason and each accepted one an empty reason. A fixed table then separates the two refusals, one
 * on the name's form and one on the UTF-8 length of its file name, and checks that refusalReason
 * joins them. A last case checks the file name built from a player name.
 */
#include "storage/player_names.h"
#include "tests/storage/gtest_qt.h"
#include "tests/storage/player_name_cases.h"

#include <gtest/gtest.h>

namespace {

class RefusedNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(RefusedNameTest, GivesAReason)
{
    EXPECT_FALSE(PlayerNames::refusalReason(GetParam().name).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedNameTest, ::testing::ValuesIn(refusedNames()), ByLabel());

class AcceptedNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(AcceptedNameTest, GivesNoReason)
{
    EXPECT_EQ(PlayerNames::refusalReason(GetParam().name), QString());
}

INSTANTIATE_TEST_SUITE_P(Table, AcceptedNameTest, ::testing::ValuesIn(acceptedNames()), ByLabel());

TEST(PlayerNamesTest, OnlyANewFileIsHeldToTheLengthInBytes)
{
    const struct
    {
        QString name;
        bool formRefused;
        bool lengthRefused;
    } cases[] = {
        {QString(125, QChar(0x250)), false, false}, // 254 bytes
        {QString(125, QChar(0x2C6F)), false, true}, // its capitals: 379 bytes, 129 units
        {QString(126, QChar(0xE9)), false, true},   // 256 bytes
        {QString(251, u'a'), false, false},         // 255 bytes
        {QString(252, u'a'), true, true},           // 256 units: no file name is that long
        {QString(126, QChar(0xD83D)), true, false}, // lone surrogates: "?" in UTF-8
    };
    for (const auto& c : cases) {
        // The size is streamed with each failure because the names are long runs of one character
        // and would be hard to tell apart by their text.
        EXPECT_EQ(!PlayerNames::formRefusal(c.name).isEmpty(), c.formRefused) << c.name.size();
        EXPECT_EQ(!PlayerNames::lengthRefusal(c.name).isEmpty(), c.lengthRefused) << c.name.size();
        // refusalReason must refuse exactly when either part does: 251 letters plus ".xml" make
        // 255 bytes and pass both, while 252 make 256 and fail both.
        EXPECT_EQ(!PlayerNames::refusalReason(c.name).isEmpty(), c.formRefused || c.lengthRefused);
    }
}

TEST(PlayerNamesTest, ProfileFileNameAddsTheExtension)
{
    EXPECT_EQ(PlayerNames::profileFileName("Zoë"), QString("Zoë.xml"));
}

} // namespace
