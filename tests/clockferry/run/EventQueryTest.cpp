/*
 * Checks the SQL statement that reads the clockings, and the check its settings must pass first.
 * checkEventQuerySettings gives back either settings or a refusal text, and eventQueryLines then
 * builds the statement from those settings. Codes, readers and the column name become part of the
 * statement's text, while the last ID and the two dates stay named parameters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clockferry/run/EventQuery.h"

namespace {

using clockferry::checkEventQuerySettings;
using clockferry::eventQueryLines;
using clockferry::ExportKind;

TEST(EventQuery, NewClockingsStatementLineByLine) {
    const auto check = checkEventQuerySettings("43,44", {"542", "17"}, "sFieldValue3");
    // ASSERT ends the test here on a refusal, because the next line dereferences the settings,
    // which would then be empty.
    ASSERT_TRUE(check.settings) << check.refusal;
    // Compared with its blanks. The readers are joined by commas in the order given, and the rows
    // come in the order of the log number, the same number that :LASTID is compared with.
    EXPECT_EQ(eventQueryLines(ExportKind::NewClockings, *check.settings),
              (std::vector<std::string>{
                  "SELECT E.nEventLogIdn, E.nDateTime, E.nReaderIdn, E.nUserID, E.nEventIdn, E.nTNAEvent,sFieldValue3",
                  "FROM TB_USER INNER JOIN",
                  "TB_USER_CUSTOMINFO AS C ON TB_USER.nUserIdn = C.nUserIdn INNER JOIN",
                  "TB_EVENT_LOG AS E ON TB_USER.sUserID = E.nUserID",
                  " where (nEventIdn IN(43,44)) AND ",
                  " (nReaderIdn IN (542,17)) AND ",
                  " (nEventLogIdn > :LASTID)",
                  "  ORDER BY nEventLogIdn",
              }));
}

TEST(EventQuery, DateRangeEndsWithItsTwoParameters) {
    const auto check = checkEventQuerySettings("43", {"1"}, "sFieldValue1");
    ASSERT_TRUE(check.settings);
    const auto lines = eventQueryLines(ExportKind::DateRange, *check.settings);
    ASSERT_EQ(lines.size(), 8u);
    // Both ends belong to the range, and the order follows the field the range is on.
    EXPECT_EQ(lines[6], " (nDateTime >=:FromDate) AND  (nDateTime <=:ToDate) ");
    EXPECT_EQ(lines[7], "  ORDER BY nDateTime");
}

struct RefusalCase {
    const char* name;
    std::string codes;
    std::vector<std::string> readers;
    std::string column;
    std::string refusal;  // empty: accepted
};
void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class EventQueryRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(EventQueryRefusal, OnlyWholeNumbersAndTheTwentyColumnsEnterTheStatement) {
    const RefusalCase& c = GetParam();
    const auto check = checkEventQuerySettings(c.codes, c.readers, c.column);
    EXPECT_EQ(check.refusal, c.refusal);
    // Settings are there exactly when the refusal is empty, so a caller may test either one.
    EXPECT_EQ(check.settings.has_value(), c.refusal.empty());
}

// A refusal quotes the value as it was given, so the blank in " 2" stays visible; that number is
// refused, not trimmed. "43," fails for the empty code after its comma. 1234567890123456789 would
// fit a signed 64-bit number, yet its 19 digits are too many here.
INSTANTIATE_TEST_SUITE_P(
    Settings, EventQueryRefusal,
    ::testing::Values(
        RefusalCase{"Accepted", "43,151", {"542", "17"}, "sFieldValue20", ""},
        RefusalCase{"InjectedCode",
                    "43) OR (1=1",
                    {"1"},
                    "sFieldValue1",
                    "The setting \"Events to process\" holds \"43) OR (1=1\": event codes must be whole decimal "
                    "numbers separated by \",\"."},
        RefusalCase{"TrailingComma",
                    "43,",
                    {"1"},
                    "sFieldValue1",
                    "The setting \"Events to process\" holds \"43,\": event codes must be whole decimal numbers "
                    "separated by \",\"."},
        RefusalCase{"ReaderWithBlank",
                    "43",
                    {"1", " 2"},
                    "sFieldValue1",
                    "The section \"Readers\" holds the reader number \" 2\": reader numbers must be whole decimal "
                    "numbers."},
        RefusalCase{"ColumnOutsideTheTwenty",
                    "43",
                    {"1"},
                    "sFieldValue21",
                    "The setting \"Employee Number Field Name\" holds \"sFieldValue21\": it must be one of "
                    "sFieldValue1 to sFieldValue20."},
        RefusalCase{"NumberTooLongForAWholeNumber",
                    "1234567890123456789",
                    {"1"},
                    "sFieldValue1",
                    "The setting \"Events to process\" holds \"1234567890123456789\": event codes must be whole "
                    "decimal numbers separated by \",\"."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
