/*
 * Drives common::runModeOf through a table of argument lists, each row giving the mode it must
 * lead to. One parameterised test body takes the rows in turn, and a row's name becomes the name
 * of its test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/RunMode.h"

namespace {

using common::RunMode;

struct ModeCase {
    const char* name;
    std::vector<std::string> arguments;
    RunMode mode;
};
// gtest finds this by argument-dependent lookup, so a failing row prints its name rather than its
// raw bytes.
void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.name; }

class RunModeOf : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RunModeOf, OnlyTheFirstArgumentCountsInAnyLetterCase) {
    EXPECT_EQ(common::runModeOf(GetParam().arguments), GetParam().mode);
}

// The whole first word must match: "AUTOMATIC" and " AUTO" give Quiet, and so does "-" even with
// AUTO behind it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RunModeOf,
    ::testing::Values(ModeCase{"None", {}, RunMode::Interactive}, ModeCase{"EmptyWord", {""}, RunMode::Interactive},
                      ModeCase{"Auto", {"AUTO"}, RunMode::Auto}, ModeCase{"MixedCaseAuto", {"aUtO"}, RunMode::Auto},
                      ModeCase{"Timed", {"Timed"}, RunMode::Timed}, ModeCase{"OtherWord", {"NOW"}, RunMode::Quiet},
                      ModeCase{"Longer", {"AUTOMATIC"}, RunMode::Quiet},
                      ModeCase{"LeadingBlank", {" AUTO"}, RunMode::Quiet},
                      ModeCase{"AccentedLetterIsNotALetterToFold", {"AUTO\xC3\xA9"}, RunMode::Quiet},
                      ModeCase{"SecondArgumentIgnored", {"-", "AUTO"}, RunMode::Quiet},
                      ModeCase{"FirstOfTwo", {"timed", "AUTO"}, RunMode::Timed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
