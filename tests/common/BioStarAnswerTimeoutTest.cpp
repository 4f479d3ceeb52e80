// "Answer Timeout" of [BioStar]: what a stored value reads as, and that the file keeps the
// key afterwards with the value the run used.
#include "common/BioStarAnswerTimeout.h"
#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct TimeoutCase {
    const char* name;
    // An empty optional means the key is left out of the file, which is a different input from a
    // key with an empty text.
    std::optional<std::string> stored;  // nothing: no key
    long long seconds;
};

// GoogleTest prints a parameter through this operator, so a failing row shows its name in place of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const TimeoutCase& c) { return out << c.name; }

class AnswerTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(AnswerTimeout, ReadsAsTheRunUsesItAndIsKeptInTheFile) {
    testing_support::TempDir dir;
    const std::string path = dir.file("Clockferry.INI");
    platform::IniFile ini(path);
    if (GetParam().stored) ini.writeString("BioStar", "Answer Timeout", *GetParam().stored);
    EXPECT_EQ(common::readAndKeepAnswerTimeout(ini).count(), GetParam().seconds);
    // A second IniFile reads the path afresh, so the value must have reached the disk. For the
    // stored text "-5" the file must then hold "120".
    EXPECT_EQ(platform::IniFile(path).readString("BioStar", "Answer Timeout", ""), std::to_string(GetParam().seconds));
}

// The rows fix the accepted range at 0 to 86400 seconds, both ends included: 86400 is kept, while
// 86401, -5 and "soon" turn into 120.
INSTANTIATE_TEST_SUITE_P(Values, AnswerTimeout,
                         ::testing::Values(TimeoutCase{"Missing", std::nullopt, 120}, TimeoutCase{"Set", "45", 45},
                                           TimeoutCase{"ZeroWaitsForever", "0", 0},
                                           TimeoutCase{"NegativeIsTheDefault", "-5", 120},
                                           TimeoutCase{"BeyondADayIsTheDefault", "86401", 120},
                                           TimeoutCase{"ADay", "86400", 86400},
                                           TimeoutCase{"TextIsTheDefault", "soon", 120}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameterised suite runs as Values/AnswerTimeout, so this plain test can use the same suite
// name.
TEST(AnswerTimeout, TheMessageNamesTheKeySectionAndFile) {
    EXPECT_EQ(common::answerTimeoutSettingText("/opt/clockferry/Clockferry.INI"),
              "\"Answer Timeout\" of [BioStar] in /opt/clockferry/Clockferry.INI");
}

}  // namespace
