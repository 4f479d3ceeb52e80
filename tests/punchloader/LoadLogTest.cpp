/*
 * Fixes the exact text of a log line: the first argument quoted, the others bare, then the result
 * after a semicolon and one line feed.
 */
#include <gtest/gtest.h>

#include "punchloader/LoadLog.h"

using punchloader::describeArguments;
using punchloader::describeCounts;

TEST(LoadLog, ShowsTheClockFileQuotedAndTheWordsAsGiven) {
    EXPECT_EQ(describeArguments({"/data/Clocks.dat", "AUTO", "MINIMIZED"}), "\"/data/Clocks.dat\" AUTO MINIMIZED");
    EXPECT_EQ(describeArguments({"/my data/Clocks.dat", "AUTO"}), "\"/my data/Clocks.dat\" AUTO");
    EXPECT_EQ(describeArguments({}), "(none)");
}

// A raw line feed would split one start over two log lines, so it is written as \x0a; quotes and
// backslashes get a backslash before them.
TEST(LoadLog, EscapesWhatCouldBreakTheLine) {
    EXPECT_EQ(describeArguments({"a\"b\\c\nd\re", "AU\tTO"}), "\"a\\\"b\\\\c\\x0ad\\x0de\" AU\\x09TO");
}

TEST(LoadLog, CountsNameTheFirstBadLine) {
    EXPECT_EQ(describeCounts({12, 0, 0}), "good 12, bad 0");
    EXPECT_EQ(describeCounts({11, 2, 4}), "good 11, bad 2 (first bad line 4)");
}

TEST(LoadLog, OneLinePerStart) {
    EXPECT_EQ(punchloader::logLine("2026-01-02 03:04:05", {"/x", "AUTO"}, "good 1, bad 0"),
              "2026-01-02 03:04:05 args: \"/x\" AUTO; good 1, bad 0\n");
}
