/*
 * Checks the text that spells a delay in seconds out as minutes and seconds, case by case against
 * the exact string.
 */
#include "clockferry/run/DelayDisplay.h"

#include <gtest/gtest.h>

namespace {

struct DelayCase {
    const char* name;
    long long seconds;
    const char* text;
};

class DelayDisplayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayDisplayTest, SpellsTheDelayOutInMinutes) {
    EXPECT_EQ(clockferry::delayDisplayText(GetParam().seconds), GetParam().text);
}

// The cases sit on both sides of each change of form: 59 has no minutes, 60 to 119 use the
// singular, and 120 starts the plural. Hours are not split off, so 3600 reads as 60 minutes, and
// 185 is 3 * 60 + 5.
INSTANTIATE_TEST_SUITE_P(Label8, DelayDisplayTest,
                         ::testing::Values(DelayCase{"Smallest", 30, "seconds"},
                                           DelayCase{"JustUnderAMinute", 59, "seconds"},
                                           DelayCase{"OneMinute", 60, " = 1 minute and 0 seconds"},
                                           DelayCase{"LastOfTheFirstMinute", 119, " = 1 minute and 59 seconds"},
                                           DelayCase{"TwoMinutes", 120, "seconds = 2 minutes and 0 seconds"},
                                           DelayCase{"OneHour", 3600, "seconds = 60 minutes and 0 seconds"},
                                           DelayCase{"OneWeek", 604800, "seconds = 10080 minutes and 0 seconds"},
                                           DelayCase{"MinutesAndSeconds", 185, "seconds = 3 minutes and 5 seconds"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
