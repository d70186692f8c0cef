#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Rows of a case table named by their `name`: in the test's name
// (INSTANTIATE_TEST_SUITE_P(..., CaseNames::ByName())) and where GoogleTest
// prints a parameter, which finds PrintTo by argument-dependent lookup: a
// test file brings it in with `using CaseNames::PrintTo;` in the namespace
// of its case structs.
namespace CaseNames {

template <class Case>
requires requires(const Case& c)
{
    std::string(c.name);
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct ByName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

} // namespace CaseNames
