/*
 * Checks the pure text functions behind the progress display: the log line, the terminal bar
 * fitted to a width, durations, rates and the waiting texts. Each table row gives one set of
 * figures with both renderings, so the log and terminal wording are checked against the same
 * numbers. Figures are the rows done, the total and the seconds elapsed; a total of 0 means that
 * it is unknown and drops the percentage, the time left and the bar.
 */
#include "common/ProgressText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using common::ProgressFigures;

// Builds the expected bar with its trailing space; filled and empty add up to the number of cells,
// which differs from case to case because the bar takes the room the text leaves.
std::string bar(int filled, int empty) {
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(empty), '.') + "] ";
}

struct TextCase {
    const char* name;
    ProgressFigures figures;
    int columns;
    std::string line;      // for the log
    std::string terminal;  // the bar at that width
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ProgressTextOf : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgressTextOf, LogLineAndTerminalLine) {
    const TextCase& c = GetParam();
    EXPECT_EQ(common::progressLine(c.figures), c.line);
    const std::string terminal = common::progressBar(c.figures, c.columns);
    // With 0 columns the limit below becomes 1, so the text has to be empty.
    EXPECT_EQ(terminal, c.terminal);
    // The last column stays free: a character there makes some terminals wrap.
    EXPECT_LT(static_cast<int>(terminal.size()), std::max(c.columns, 1));
}

// In Typical, 120000 rows in 5 s give 24000 rows/s, and the 880000 left take 36.7 s, shown as 37.
// Of 80 columns 79 are usable; the text takes 55 and the brackets with their space 3, which leaves
// 21 cells, and 12% of them is 2.52, cut to 2. AllDone would leave 44 cells, but the bar stops at
// 40. Past the total the percentage stays at 100 and no time left is shown. With no time elapsed
// there is no rate to divide by, so both rate and time left are dropped.
INSTANTIATE_TEST_SUITE_P(
    Figures, ProgressTextOf,
    ::testing::Values(TextCase{"Typical",
                               {120000, 1000000, 5.0},
                               80,
                               "120000 of 1000000 rows (12%), 24000 rows/s, about 37 s left",
                               bar(2, 19) + "120000/1000000 rows  12%  24000 rows/s  about 37 s left"},
                      TextCase{"TotalUnknown", {500, 0, 2.0}, 80, "500 rows, 250 rows/s", "500 rows  250 rows/s"},
                      TextCase{"DonePastTheTotal",
                               {1200, 1000, 4.0},
                               80,
                               "1200 of 1000 rows (100%), 300 rows/s",
                               bar(40, 0) + "1200/1000 rows  100%  300 rows/s"},
                      TextCase{"AllDone",
                               {1000, 1000, 4.0},
                               80,
                               "1000 of 1000 rows (100%), 250 rows/s",
                               bar(40, 0) + "1000/1000 rows  100%  250 rows/s"},
                      TextCase{
                          "NoTimeGoneYet", {0, 1000, 0.0}, 80, "0 of 1000 rows (0%)", bar(0, 40) + "0/1000 rows  0%"},
                      TextCase{"NothingToDo", {0, 0, 0.0}, 80, "0 rows", "0 rows"},
                      TextCase{"RateBelowOneRowASecond",
                               {3, 100, 12.0},
                               80,
                               "3 of 100 rows (3%), 0.25 rows/s, about 6 min 28 s left",
                               bar(0, 26) + "3/100 rows  3%  0.25 rows/s  about 6 min 28 s left"},
                      TextCase{"TimeLeftBeyondAnHour",
                               {1000, 1000000, 10.0},
                               80,
                               "1000 of 1000000 rows (0%), 100 rows/s, about 2 h 47 min left",
                               bar(0, 20) + "1000/1000000 rows  0%  100 rows/s  about 2 h 47 min left"},
                      // The time left goes first, then the rate, the percentage; the bar only with room.
                      TextCase{"NoRoomForTheBar",
                               {120000, 1000000, 5.0},
                               60,
                               "120000 of 1000000 rows (12%), 24000 rows/s, about 37 s left",
                               "120000/1000000 rows  12%  24000 rows/s  about 37 s left"},
                      TextCase{"Narrow",
                               {120000, 1000000, 5.0},
                               40,
                               "120000 of 1000000 rows (12%), 24000 rows/s, about 37 s left",
                               "120000/1000000 rows  12%  24000 rows/s"},
                      TextCase{"OnlyTheCounts",
                               {120000, 1000000, 5.0},
                               20,
                               "120000 of 1000000 rows (12%), 24000 rows/s, about 37 s left",
                               "120000/1000000 rows"},
                      TextCase{"CountsCut",
                               {120000, 1000000, 5.0},
                               10,
                               "120000 of 1000000 rows (12%), 24000 rows/s, about 37 s left",
                               "120000/10"},
                      TextCase{"NoColumnAtAll",
                               {120000, 1000000, 5.0},
                               0,
                               "120000 of 1000000 rows (12%), 24000 rows/s, about 37 s left",
                               ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DurationText, SecondsMinutesAndHours) {
    // A negative duration counts as zero.
    EXPECT_EQ(common::durationText(-3), "0 s");
    EXPECT_EQ(common::durationText(0), "0 s");
    EXPECT_EQ(common::durationText(59.4), "59 s");
    // Rounding comes before the split into minutes and seconds; the other way round this would
    // read "60 s".
    EXPECT_EQ(common::durationText(59.6), "1 min 00 s");
    EXPECT_EQ(common::durationText(3599), "59 min 59 s");
    EXPECT_EQ(common::durationText(3600), "1 h 00 min");
    // Hours are not folded into days: 90061 s are 25 hours and 61 seconds, and from one hour up
    // the seconds are no longer shown.
    EXPECT_EQ(common::durationText(90061), "25 h 01 min");
}

TEST(RateText, WholeRowsFromTenASecondAFractionBelow) {
    EXPECT_EQ(common::progressLine({94, 0, 10.0}), "94 rows, 9.4 rows/s");
    // 9.6 would round to 10, so it is already printed as a whole number, while 9.4 keeps its
    // decimal.
    EXPECT_EQ(common::progressLine({96, 0, 10.0}), "96 rows, 10 rows/s");
    // A very slow rate keeps two decimals, so that it does not shrink to 0.
    EXPECT_EQ(common::progressLine({2, 0, 200.0}), "2 rows, 0.01 rows/s");
}

TEST(WaitingText, ElapsedTimeAndASpinnerThatTurns) {
    EXPECT_EQ(common::waitingLine(12.3), "waiting for BioStar (12 s)");
    EXPECT_EQ(common::waitingLine(125), "waiting for BioStar (2 min 05 s)");
    // The spinner has four signs, | / - and \, and moves on every tenth of a second. It depends on
    // the elapsed time alone: 12.3 s is step 123, which leaves 3 when divided by 4 and gives the
    // backslash, and 12.4 s starts again at the bar.
    EXPECT_EQ(common::waitingStatus(12.3, 80), "\\ waiting for BioStar (12 s)");
    EXPECT_EQ(common::waitingStatus(12.4, 80), "| waiting for BioStar (12 s)");
    // Twelve columns leave room for eleven characters, so the text is cut in mid-word; a single
    // column leaves room for none.
    EXPECT_EQ(common::waitingStatus(0, 12), "| waiting f");
    EXPECT_EQ(common::waitingStatus(5, 1), "");
}

}  // namespace
