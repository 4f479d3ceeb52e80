/*
 * Runs common::isWholeDecimalNumber over a table of texts, each with the answer it must give. The
 * text is judged as a whole, so a number with a blank, a letter or a quote beside it is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/StatementValues.h"

namespace {

struct NumberCase {
    const char* name;
    std::string text;
    bool whole;
};
void PrintTo(const NumberCase& row, std::ostream* out) { *out << row.name; }

class WholeDecimalNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WholeDecimalNumber, OnlyDigitsWithAnOptionalMinus) {
    EXPECT_EQ(common::isWholeDecimalNumber(GetParam().text), GetParam().whole);
}

// The limit is on the count of digits, not on the value: 1234567890123456789 is refused although a
// signed 64-bit integer could hold it. The Statement row begins with a digit and is still refused
// for what follows.
INSTANTIATE_TEST_SUITE_P(Texts, WholeDecimalNumber,
                         ::testing::Values(NumberCase{"Digits", "12", true}, NumberCase{"Negative", "-3", true},
                                           NumberCase{"EighteenDigits", "123456789012345678", true},
                                           NumberCase{"NineteenDigits", "1234567890123456789", false},
                                           NumberCase{"Empty", "", false}, NumberCase{"MinusAlone", "-", false},
                                           NumberCase{"Plus", "+3", false}, NumberCase{"LeadingBlank", " 3", false},
                                           NumberCase{"TrailingBlank", "3 ", false}, NumberCase{"Letter", "3a", false},
                                           NumberCase{"Quote", "3'", false},
                                           NumberCase{"Statement", "1) OR (1=1", false},
                                           NumberCase{"Hexadecimal", "0x1F", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
