/*
 * Checks the rewriting of SQL and connection strings before a driver sees them, so no database is
 * opened here. One parameterized test runs over a table of statements and compares both results of
 * the rewriting: the new text, and the names in the order of their markers. Two plain tests cover
 * integers written as SQL literals and driver options put into a connection string.
 */
#include "platform/odbc/NamedParameters.h"
#include "platform/odbc/SqliteDriver.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

struct ParameterCase {
    const char* name;
    std::string sql;
    std::string positional;
    std::vector<std::string> names;
};

void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.name; }

class NamedParameters : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(NamedParameters, BecomeMarkersInOrderOutsideQuotesAndComments) {
    const ParameterCase& c = GetParam();
    // The callback answers "?" to each name, so the list of names alone tells which value belongs
    // to which marker: "a = :X OR b = :X" must give X twice.
    auto rewritten = platform::replaceNamedParameters(c.sql, [](std::string_view) { return std::string("?"); });
    EXPECT_EQ(rewritten.text, c.positional);
    EXPECT_EQ(rewritten.names, c.names);
}

// A doubled quote, as in 'it''s :Y', does not end the quoted text, so :Y stays. The colons in
// 10:30 and :1 stay because a digit follows, those in u::text because they come as a pair.
INSTANTIATE_TEST_SUITE_P(
    Statements, NamedParameters,
    ::testing::Values(
        ParameterCase{"EventQueryNewClockings",
                      " (nEventLogIdn > :LASTID)\n  ORDER BY nEventLogIdn\n",
                      " (nEventLogIdn > ?)\n  ORDER BY nEventLogIdn\n",
                      {"LASTID"}},
        ParameterCase{"EventQueryDateRange",
                      " (nDateTime >=:FromDate) AND  (nDateTime <=:ToDate) \n",
                      " (nDateTime >=?) AND  (nDateTime <=?) \n",
                      {"FromDate", "ToDate"}},
        ParameterCase{"SameNameTwice", "a = :X OR b = :X", "a = ? OR b = ?", {"X", "X"}},
        ParameterCase{
            "InQuotedText", "s = ':X' AND t = 'it''s :Y' AND u = :Z", "s = ':X' AND t = 'it''s :Y' AND u = ?", {"Z"}},
        ParameterCase{"InQuotedNames", "\"a:X\" = [b:Y] AND c = :Z", "\"a:X\" = [b:Y] AND c = ?", {"Z"}},
        ParameterCase{"InComments", "-- :X\na = :Y /* :Z */", "-- :X\na = ? /* :Z */", {"Y"}},
        ParameterCase{"TimeOfDayAndCastAreNotNames", "t = 10:30 AND u::text = :P", "t = 10:30 AND u::text = ?", {"P"}},
        ParameterCase{"AtTheVeryEnd", "a=:LAST_1", "a=?", {"LAST_1"}},
        ParameterCase{"ColonAloneOrBeforeADigit", "a : b :1", "a : b :1", {}},
        ParameterCase{"UnclosedQuoteRunsToTheEnd", "a = :X AND b = ':Y", "a = ? AND b = ':Y", {"X"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlIntegerLiteral, ReadsBackAsTheSameValueWhereverItStands) {
    EXPECT_EQ(platform::sqlIntegerLiteral(0), "0");
    EXPECT_EQ(platform::sqlIntegerLiteral(4294967295LL), "4294967295");
    // "a -:X" with X = -5 must not become "a --5", the start of a comment.
    EXPECT_EQ(platform::sqlIntegerLiteral(-5), "(-5)");
    // The digits 9223372036854775808 do not fit a signed 64-bit integer before the minus is
    // applied, so the lowest value is written as a subtraction.
    EXPECT_EQ(platform::sqlIntegerLiteral(std::numeric_limits<std::int64_t>::min()), "(-9223372036854775807-1)");
}

// In front, where the driver (which knows no braces) finds them whatever the user's string holds.
TEST(SqliteDriverOptions, AddedInFrontUnlessTheStringSaysAlready) {
    EXPECT_EQ(platform::withSqliteDriverOptions("Driver=SQLite3;Database=/x/B.db;"),
              "NoCreat=1;StepAPI=1;Driver=SQLite3;Database=/x/B.db;");
    EXPECT_EQ(platform::withSqliteDriverOptions("Driver=SQLite3;Database=/x/B.db"),
              "NoCreat=1;StepAPI=1;Driver=SQLite3;Database=/x/B.db");
    EXPECT_EQ(platform::withSqliteDriverOptions("Driver=SQLite3;Database=/x/B.db;PWD={Se;c}}ret}"),
              "NoCreat=1;StepAPI=1;Driver=SQLite3;Database=/x/B.db;PWD={Se;c}}ret}");
    // Option names match without regard to case, and the values already given, here 0, stay as
    // they are.
    EXPECT_EQ(platform::withSqliteDriverOptions("Driver=SQLite3;Database={/x/a;b.db};nocreat=0;STEPAPI=0"),
              "Driver=SQLite3;Database={/x/a;b.db};nocreat=0;STEPAPI=0");
}

}  // namespace
