/*
 * Checks the table of twenty employee number columns, the lookup from a column name to its index,
 * and the EmployeeColumn value that stands for one of them. The parameterised test sends every
 * name through both the lookup and EmployeeColumn::named, so the two have to agree on which names
 * exist.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "common/EmployeeNumberFields.h"

using common::employeeNumberFields;
using common::findEmployeeNumberField;

TEST(EmployeeNumberFields, TwentyColumnsWithTheirLabelsInIndexOrder) {
    const auto& fields = employeeNumberFields();
    // Stops the test on a wrong size, because the loop below indexes up to 19 and would read past
    // a shorter table.
    ASSERT_EQ(fields.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        // Indexes count from 0 but names and labels from 1, so index 9 must be sFieldValue10.
        EXPECT_EQ(fields[i].columnName, "sFieldValue" + std::to_string(i + 1));
        EXPECT_EQ(fields[i].label, "Custom Field " + std::to_string(i + 1));
    }
    EXPECT_EQ(findEmployeeNumberField(common::EmployeeColumn().name()), 0);
}

struct FindCase {
    const char* name;
    const char* column;
    int index;
};
// Rows show by name in test listings.
void PrintTo(const FindCase& row, std::ostream* out) { *out << row.name; }

class FindEmployeeNumberFieldTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindEmployeeNumberFieldTest, MatchesWholeNameExactly) {
    EXPECT_EQ(findEmployeeNumberField(GetParam().column), GetParam().index);
    // A column for a statement exists for exactly the names the lookup finds.
    const auto column = common::EmployeeColumn::named(GetParam().column);
    ASSERT_EQ(column.has_value(), GetParam().index >= 0);
    if (column) {
        EXPECT_EQ(column->index(), GetParam().index);
        EXPECT_EQ(column->name(), GetParam().column);
    }
}

TEST(EmployeeColumn, DefaultsToTheFirstColumnAndKnowsOnlyTheTwentyIndexes) {
    EXPECT_EQ(common::EmployeeColumn().name(), "sFieldValue1");
    EXPECT_EQ(common::EmployeeColumn().label(), "Custom Field 1");
    EXPECT_EQ(common::EmployeeColumn::atIndex(19)->name(), "sFieldValue20");
    // -1 is also what the lookup returns for an unknown name, so it must yield no column, just
    // like 20, the first index past the end.
    EXPECT_FALSE(common::EmployeeColumn::atIndex(-1));
    EXPECT_FALSE(common::EmployeeColumn::atIndex(20));
}

// The misses are near hits: a lookup that ignored case, trimmed blanks or parsed the number would
// find some of them and fail.
INSTANTIATE_TEST_SUITE_P(
    Columns, FindEmployeeNumberFieldTest,
    ::testing::Values(FindCase{"First", "sFieldValue1", 0}, FindCase{"Tenth", "sFieldValue10", 9},
                      FindCase{"Last", "sFieldValue20", 19}, FindCase{"UpperCase", "SFIELDVALUE1", -1},
                      FindCase{"LowerCase", "sfieldvalue20", -1}, FindCase{"AboveTwenty", "sFieldValue21", -1},
                      FindCase{"Zero", "sFieldValue0", -1}, FindCase{"LeadingZero", "sFieldValue01", -1},
                      FindCase{"TrailingBlank", "sFieldValue1 ", -1}, FindCase{"Label", "Custom Field 1", -1},
                      FindCase{"Empty", "", -1}),
    [](const auto& info) { return std::string(info.param.name); });
