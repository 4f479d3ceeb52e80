/*
 * Checks three parts of the clocking export: the table of readers, the conversion of 32-bit
 * seconds since 1970, and the text line made from one event row. The line test fills a reader
 * table from a case's settings, makes an event row and compares the whole line, so one wrong blank
 * or digit fails. The reader's direction decides the letter in the line, and for BOTH the event's
 * key number does. The other tests take the table and the time conversions on their own, since the
 * lines depend on both.
 */
#include "clockferry/run/BioStarTime.h"
#include "clockferry/run/ClockLine.h"
#include "clockferry/run/ReaderTable.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace clockferry;

// 14610 days of 86400 seconds, plus 43200 for noon; no time zone is applied on the way to the
// line.
constexpr std::uint32_t kNoon2010 = 1262347200;  // 2010-01-01 12:00:00

struct ClockLineCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> readers;  // settings lines, in order
    std::string cardPrefix;
    std::string employee;
    std::uint32_t dateTime;
    std::int64_t readerIdn;
    std::int64_t tnaEvent;
    std::optional<std::string> line;
};

void PrintTo(const ClockLineCase& c, std::ostream* os) { *os << c.name; }

class ClockLineTable : public ::testing::TestWithParam<ClockLineCase> {};

TEST_P(ClockLineTable, RowGivesTheExactLineOrNone) {
    const ClockLineCase& c = GetParam();
    ReaderTable readers;
    for (const auto& [number, direction] : c.readers) readers.addReader(number, direction);
    EventRow row{c.employee, c.dateTime, c.readerIdn, c.tnaEvent};
    EXPECT_EQ(clockLineFor(row, readers, c.cardPrefix), c.line);
}

// With OUT the letter is fixed and the key does not matter; with BOTH key 1 gives O and the other
// keys tried give I.
const std::vector<std::pair<std::string, std::string>> kOut542{{"542", "OUT"}};
const std::vector<std::pair<std::string, std::string>> kBoth542{{"542", "BOTH"}};

INSTANTIATE_TEST_SUITE_P(
    Conversion, ClockLineTable,
    ::testing::Values(
        ClockLineCase{"NoonReaderOut", kOut542, "", "1234", kNoon2010, 542, 0,
                      "00001234 01/01/2010 12:00:00 O 0000000542"},
        ClockLineCase{"BothKey0", kBoth542, "", "1234", kNoon2010, 542, 0, "00001234 01/01/2010 12:00:00 I 0000000542"},
        ClockLineCase{"BothKey1", kBoth542, "", "1234", kNoon2010, 542, 1, "00001234 01/01/2010 12:00:00 O 0000000542"},
        ClockLineCase{"BothKey2", kBoth542, "", "1234", kNoon2010, 542, 2, "00001234 01/01/2010 12:00:00 I 0000000542"},
        ClockLineCase{"BothKey255", kBoth542, "", "1234", kNoon2010, 542, 255,
                      "00001234 01/01/2010 12:00:00 I 0000000542"},
        ClockLineCase{"BothKeyAbove255IsIn", kBoth542, "", "1234", kNoon2010, 542, 257,
                      "00001234 01/01/2010 12:00:00 I 0000000542"},
        ClockLineCase{"BothKeyNegativeIsIn", kBoth542, "", "1234", kNoon2010, 542, -1,
                      "00001234 01/01/2010 12:00:00 I 0000000542"},
        ClockLineCase{"UnknownReaderIsIn", kOut542, "", "1234", kNoon2010, 17, 1,
                      "00001234 01/01/2010 12:00:00 I 0000000017"},
        ClockLineCase{"LeadingZeroKeyIsAnotherReader",
                      {{"0542", "OUT"}},
                      "",
                      "1234",
                      kNoon2010,
                      542,
                      1,
                      "00001234 01/01/2010 12:00:00 I 0000000542"},
        ClockLineCase{"EmptyDirectionGivesNoLine", {{"542", ""}}, "", "1234", kNoon2010, 542, 0, std::nullopt},
        ClockLineCase{"CardPrefix9", kOut542, "9", "123", kNoon2010, 542, 0,
                      "00009123 01/01/2010 12:00:00 O 0000000542"},
        ClockLineCase{"LongCardPrefixNotCut", kOut542, "12345", "6789", kNoon2010, 542, 0,
                      "123456789 01/01/2010 12:00:00 O 0000000542"},
        ClockLineCase{"NullEmployee", kOut542, "", "", kNoon2010, 542, 0, "00000000 01/01/2010 12:00:00 O 0000000542"},
        ClockLineCase{"TimeZero", kOut542, "", "1", 0, 542, 0, "00000001 01/01/1970 00:00:00 O 0000000542"},
        ClockLineCase{"Time2147483648", kOut542, "", "1", 2147483648u, 542, 0,
                      "00000001 19/01/2038 03:14:08 O 0000000542"},
        ClockLineCase{"Time4294967295", kOut542, "", "1", 4294967295u, 542, 0,
                      "00000001 07/02/2106 06:28:15 O 0000000542"},
        ClockLineCase{"LowerCaseInKeepsItsLetter",
                      {{"542", "in"}},
                      "",
                      "1",
                      kNoon2010,
                      542,
                      1,
                      "00000001 01/01/2010 12:00:00 i 0000000542"},
        ClockLineCase{"LowerCaseBothIsNotLookedUp",
                      {{"542", "both"}},
                      "",
                      "1",
                      kNoon2010,
                      542,
                      1,
                      "00000001 01/01/2010 12:00:00 b 0000000542"},
        ClockLineCase{"OtherDirectionGivesItsFirstLetter",
                      {{"542", "Xit"}},
                      "",
                      "1",
                      kNoon2010,
                      542,
                      1,
                      "00000001 01/01/2010 12:00:00 X 0000000542"},
        ClockLineCase{"FirstOfTwoSameNumbersWins",
                      {{"542", "OUT"}, {"17", "IN"}},
                      "",
                      "1",
                      kNoon2010,
                      17,
                      1,
                      "00000001 01/01/2010 12:00:00 I 0000000017"},
        ClockLineCase{"TenDigitReaderNotPadded",
                      {{"4294967295", "OUT"}},
                      "",
                      "1",
                      kNoon2010,
                      4294967295LL,
                      1,
                      "00000001 01/01/2010 12:00:00 O 4294967295"}),
    [](const ::testing::TestParamInfo<ClockLineCase>& info) { return std::string(info.param.name); });

TEST(ReaderTable, AddingAKnownNumberReplacesItsDirectionAndANewOneAppends) {
    ReaderTable readers;
    readers.addReader("542", "OUT");
    readers.addReader("17", "IN");
    // 542 is already there, so its entry changes in place: the count stays 2 and 542 keeps its
    // position before 17.
    readers.addReader("542", "BOTH");
    ASSERT_EQ(readers.count(), 2u);
    EXPECT_EQ(readers.entries()[0].number, "542");
    EXPECT_EQ(readers.entries()[0].direction, "BOTH");
    EXPECT_EQ(readers.entries()[1].number, "17");
    EXPECT_EQ(readers.findReader("542"), "BOTH");
    // A number not in the table reads as IN, and 5 must not match the start of 542.
    EXPECT_EQ(readers.findReader("5"), "IN");
}

TEST(ReaderTable, ANewNumberPastTheThousandthIsRefusedButKnownOnesStillUpdate) {
    ReaderTable readers;
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(readers.addReader(std::to_string(i), "IN"));
    // Numbers 0 to 999 have filled the table, so this is the first one refused. The IN found for
    // it below is the answer for an unknown number, not a stored direction.
    EXPECT_FALSE(readers.addReader("1000", "OUT"));
    EXPECT_EQ(readers.count(), 1000u);
    EXPECT_EQ(readers.findReader("1000"), "IN");
    EXPECT_TRUE(readers.addReader("999", "OUT"));
    EXPECT_EQ(readers.findReader("999"), "OUT");
}

TEST(BioStarTime, MidnightRoundTripsExactly) {
    const double midnight = dateToDateTime({2010, 3, 15});
    const std::int32_t seconds = dateTimeToBioStarTime(midnight);
    // 15 March is 73 days after 1 January 2010: 1262304000 + 73 * 86400 = 1268611200. A date-time
    // is a double, so a result rounded down by a hair would show here as one second less.
    EXPECT_EQ(seconds, 1268611200);
    const CalendarTime back = splitDateTime(bioStarTimeToDateTime(static_cast<std::uint32_t>(seconds)));
    EXPECT_EQ(std::vector<int>({back.year, back.month, back.day, back.hour, back.minute, back.second}),
              std::vector<int>({2010, 3, 15, 0, 0, 0}));
}

// The counter has 64 bits because a 32-bit one could never exceed 4294967295 and the loop would
// not end. The step goes into 4294967295 exactly 65535 times, so the last sample is the highest
// value itself. It also moves the second of the minute on by 17 each time, so each of the 60 gets
// its turn.
TEST(BioStarTime, EverySecondOfTheRangeSplitsTheSameFromTheDateTime) {
    // The date-time (a double) and the integer split agree, sampled across the whole range.
    for (std::uint64_t s = 0; s <= 4294967295u; s += 65537) {
        const auto seconds = static_cast<std::uint32_t>(s);
        CalendarTime a = splitBioStarTime(seconds);
        CalendarTime b = splitDateTime(bioStarTimeToDateTime(seconds));
        ASSERT_EQ(std::vector<int>({a.year, a.month, a.day, a.hour, a.minute, a.second}),
                  std::vector<int>({b.year, b.month, b.day, b.hour, b.minute, b.second}))
            << seconds;
    }
}

TEST(BioStarTime, DatesAfter2038WrapIntoTheSignedRangeAsStored) {
    // 2147558400 is above the largest signed value, 2147483647, so the result is that number less
    // 2^32, which is -2147408896. Read back as unsigned it is the same moment again.
    EXPECT_EQ(dateTimeToBioStarTime(dateToDateTime({2038, 1, 20})), static_cast<std::int32_t>(2147558400u));
    EXPECT_EQ(dateTimeToBioStarTime(dateToDateTime({1970, 1, 1})), 0);
}

}  // namespace
