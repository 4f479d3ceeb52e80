/*
 * Two tables of cases fix the rules for clock lines: isClockLine is given one line without its
 * line end, and countClockLines is given a stream with line ends of several kinds. Each table runs
 * through one parameterized test, so a new rule needs only a new row. The line table changes a
 * good line in one place per refused row, which ties a failure to one rule. The file table is put
 * together mostly from copies of one good line, so that the line ends and the odd lines decide the
 * counts.
 */
#include <gtest/gtest.h>

#include "punchloader/ClockLineCheck.h"

#include <sstream>

using punchloader::countClockLines;
using punchloader::isClockLine;
using punchloader::LineCounts;

// The name becomes the end of the test's name, so it must be unique within its table and hold
// letters and digits only, as GoogleTest demands.
struct LineCase {
    const char* name;
    std::string line;
    bool good;
};

class IsClockLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(IsClockLine, JudgesOneLine) { EXPECT_EQ(isClockLine(GetParam().line), GetParam().good); }

// An employee needs at least eight characters and may have more: "123456789" passes, "0001234"
// fails. Century years are leap years only when 400 divides them, so 29/02/2000 passes and
// 29/02/1900 fails. The row for 2106 holds the last second an unsigned 32-bit count from 1970 can
// reach, with 4294967295 as the largest 32-bit reader number. The control character's literal is
// split because a hex escape takes in every hex digit after it: "\x01234" would be read as one
// character.
INSTANTIATE_TEST_SUITE_P(
    Lines, IsClockLine,
    ::testing::Values(LineCase{"Typical", "00001234 01/01/2010 12:00:00 O 0000000542", true},
                      LineCase{"LongEmployeeNotCut", "123456789 15/03/2010 00:00:00 I 0000000001", true},
                      LineCase{"EightBitEmployee", "\xc3\xa9mployee1 15/03/2010 00:00:00 I 0000000001", true},
                      LineCase{"LowerCaseDirection", "00001234 01/01/2010 12:00:00 i 0000000542", true},
                      LineCase{"LeapDay", "00001234 29/02/2012 23:59:59 I 0000000542", true},
                      LineCase{"CenturyLeapDay", "00001234 29/02/2000 00:00:00 I 0000000542", true},
                      LineCase{"LastSecondOf2106", "00000000 07/02/2106 06:28:15 O 4294967295", true},
                      LineCase{"Empty", "", false},
                      LineCase{"SevenCharacterEmployee", "0001234 01/01/2010 12:00:00 O 0000000542", false},
                      LineCase{"BlankInEmployee", "0000 1234 01/01/2010 12:00:00 O 0000000542", false},
                      LineCase{"LeadingBlank", " 00001234 01/01/2010 12:00:00 O 0000000542", false},
                      LineCase{"DoubleBlank", "00001234  01/01/2010 12:00:00 O 0000000542", false},
                      LineCase{"TabSeparator", "00001234\t01/01/2010 12:00:00 O 0000000542", false},
                      LineCase{"TrailingBlank", "00001234 01/01/2010 12:00:00 O 0000000542 ", false},
                      LineCase{"NineDigitReader", "00001234 01/01/2010 12:00:00 O 000000542", false},
                      LineCase{"ElevenDigitReader", "00001234 01/01/2010 12:00:00 O 00000000542", false},
                      LineCase{"LetterInReader", "00001234 01/01/2010 12:00:00 O 00000005A2", false},
                      LineCase{"NoDirection", "00001234 01/01/2010 12:00:00 0000000542", false},
                      LineCase{"TwoLetterDirection", "00001234 01/01/2010 12:00:00 IN 0000000542", false},
                      LineCase{"BlankDirection", "00001234 01/01/2010 12:00:00   0000000542", false},
                      LineCase{"MonthThirteen", "00001234 01/13/2010 12:00:00 O 0000000542", false},
                      LineCase{"MonthZero", "00001234 01/00/2010 12:00:00 O 0000000542", false},
                      LineCase{"DayZero", "00001234 00/01/2010 12:00:00 O 0000000542", false},
                      LineCase{"ThirtyFirstOfApril", "00001234 31/04/2010 12:00:00 O 0000000542", false},
                      LineCase{"LeapDayInCommonYear", "00001234 29/02/2011 12:00:00 O 0000000542", false},
                      LineCase{"LeapDayIn1900", "00001234 29/02/1900 12:00:00 O 0000000542", false},
                      LineCase{"MonthFirstDate", "00001234 1/1/2010 12:00:00 O 0000000542", false},
                      LineCase{"DashesInDate", "00001234 01-01-2010 12:00:00 O 0000000542", false},
                      LineCase{"Hour24", "00001234 01/01/2010 24:00:00 O 0000000542", false},
                      LineCase{"Minute60", "00001234 01/01/2010 12:60:00 O 0000000542", false},
                      LineCase{"Second60", "00001234 01/01/2010 12:00:60 O 0000000542", false},
                      LineCase{"NoSeconds", "00001234 01/01/2010 12:00 O 0000000542", false},
                      LineCase{"ControlCharacterInEmployee",
                               "0000\x01"
                               "234 01/01/2010 12:00:00 O 0000000542",
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected counts are in the order good, bad, firstBad. The last is a line number counted from
// 1, and 0 means that no line was bad.
struct FileCase {
    const char* name;
    std::string content;
    LineCounts counts;
};

class CountClockLines : public ::testing::TestWithParam<FileCase> {};

TEST_P(CountClockLines, CountsGoodAndBadLines) {
    std::istringstream in(GetParam().content);
    const LineCounts counts = countClockLines(in);
    EXPECT_EQ(counts.good, GetParam().counts.good);
    EXPECT_EQ(counts.bad, GetParam().counts.bad);
    EXPECT_EQ(counts.firstBad, GetParam().counts.firstBad);
}

// Carries no line end, so that each row below can add the one it tests.
const std::string kLine = "00001234 01/01/2010 12:00:00 O 0000000542";

// Lines end in CR LF, but the last one may lack it or end in a lone CR. A bare line feed does end
// a line, yet makes it bad: good CR LF, good LF, good CR LF gives {2, 1, 2}. An empty line is bad
// too, so "\r\n" alone counts one bad line while an empty file counts none.
INSTANTIATE_TEST_SUITE_P(
    Files, CountClockLines,
    ::testing::Values(FileCase{"EmptyFile", "", {0, 0, 0}}, FileCase{"OneLine", kLine + "\r\n", {1, 0, 0}},
                      FileCase{"LastLineWithoutLineEnd", kLine + "\r\n" + kLine, {2, 0, 0}},
                      FileCase{"LastLineEndedByLoneCr", kLine + "\r\n" + kLine + "\r", {2, 0, 0}},
                      FileCase{"BareLineFeed", kLine + "\r\n" + kLine + "\n" + kLine + "\r\n", {2, 1, 2}},
                      FileCase{"EmptyLineBetween", kLine + "\r\n\r\n" + kLine + "\r\n", {2, 1, 2}},
                      FileCase{"BadLinesCountedFirstRemembered", "junk\r\n" + kLine + "\r\nmore junk\r\n", {1, 2, 1}},
                      FileCase{"OnlyALineEnd", "\r\n", {0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });
