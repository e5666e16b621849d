#include "gtest_qt.h"
#include "player_name_cases.h"
#include "storage/player_names.h"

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

TEST(PlayerNamesTest, ProfileFileNameAddsTheExtension)
{
    EXPECT_EQ(PlayerNames::profileFileName("Zoë"), QString("Zoë.xml"));
}

} // namespace
