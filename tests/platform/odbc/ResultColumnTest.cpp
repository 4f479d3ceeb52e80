/*
 * Checks ResultColumn without a driver: values are appended in row order and then read back by row
 * number. One column holds integers and one texts, and both are read as text and as integer.
 */
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/ResultColumn.h"

#include <gtest/gtest.h>

namespace {

using platform::ResultColumn;

TEST(ResultColumn, IntegersKeepTheirValuesWhenAColumnWidensTo64BitsHalfway) {
    ResultColumn column("n", ResultColumn::Kind::Integer);
    for (int i = 0; i < 3000; ++i) column.appendInteger(i - 1500);
    column.appendNull();
    // The first value that does not fit a signed 32-bit integer, arriving when 3000 smaller ones
    // and a NULL are already stored and must stay right.
    column.appendInteger(4294967295LL);
    column.appendInteger(-2147483648LL);
    column.shrinkToFit();
    ASSERT_EQ(column.size(), 3003u);
    EXPECT_EQ(column.integer(0), -1500);
    EXPECT_EQ(column.integer(2999), 1499);
    EXPECT_TRUE(column.isNull(3000));
    EXPECT_EQ(column.integer(3000), 0);
    EXPECT_EQ(column.text(3000), "");
    EXPECT_EQ(column.integer(3001), 4294967295LL);
    EXPECT_EQ(column.text(3002), "-2147483648");
    EXPECT_FALSE(column.isNull(3002));
}

TEST(ResultColumn, TextsShareOneBufferAndNullsReadEmpty) {
    ResultColumn column("s", ResultColumn::Kind::Text);
    for (int i = 0; i < 5000; ++i) {
        // Rows 0, 7 and so on up to 4998 are NULL, so the checks on 4997 and 4999 read texts on
        // either side of one.
        if (i % 7 == 0)
            column.appendNull();
        else
            column.appendText(std::to_string(i));
    }
    column.appendText("");
    std::string scratch;
    EXPECT_TRUE(column.isNull(0));
    EXPECT_EQ(column.textView(0, scratch), "");
    EXPECT_EQ(column.text(4999), "4999");
    EXPECT_EQ(column.textView(4997, scratch), "4997");
    EXPECT_TRUE(column.isNull(4998));
    EXPECT_FALSE(column.isNull(5000));
    EXPECT_EQ(column.text(5000), "");
    EXPECT_EQ(column.integer(13), 13);
}

}  // namespace
