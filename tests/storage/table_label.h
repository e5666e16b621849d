#pragma once

#include <gtest/gtest.h>

#include <string>

/// Names each case of a parameterized table after its label field.
struct ByLabel
{
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& test) const
    {
        return test.param.label;
    }
};
