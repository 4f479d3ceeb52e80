/*
 * Checks that a scrambled password comes back byte for byte after being written as text for a
 * connection file or for the registry. The two writers escape different bytes, so each row says
 * for which store the text must change. One reader, passwordFromStoredText, undoes both forms and
 * passes unescaped text through.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "common/StoredPasswordText.h"
#include "platform/AsciiText.h"

using common::passwordForConnectionFile;
using common::passwordForRegistry;
using common::passwordFromStoredText;

namespace {

// Takes numbers so that a NUL can stand inside the text; a string built from a plain literal would
// end at it.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text.push_back(static_cast<char>(value));
    return text;
}

struct StoredCase {
    const char* name;
    std::string scrambled;
    bool escapedInFile;
    bool escapedInRegistry;
};
// Rows show by name in test listings.
void PrintTo(const StoredCase& row, std::ostream* out) { *out << row.name; }

class StoredPasswordText : public ::testing::TestWithParam<StoredCase> {};

}  // namespace

TEST_P(StoredPasswordText, EscapesOnlyWhatTheStoreCannotHoldAndReadsItBack) {
    const auto& row = GetParam();
    std::string inFile = passwordForConnectionFile(row.scrambled);
    std::string inRegistry = passwordForRegistry(row.scrambled);

    EXPECT_EQ(inFile != row.scrambled, row.escapedInFile);
    EXPECT_EQ(inRegistry != row.scrambled, row.escapedInRegistry);
    // The explicit length 3 keeps the NUL in the search set; without it the view would end at once
    // and the check could find nothing.
    EXPECT_EQ(inFile.find_first_of(std::string_view("\0\r\n", 3)), std::string::npos);
    EXPECT_EQ(platform::trimAsciiBlanks(inFile), inFile);
    EXPECT_EQ(inRegistry.find('\0'), std::string::npos);
    if (row.escapedInFile) {
        EXPECT_EQ(inFile.rfind("~hex:", 0), 0u);
    }
    EXPECT_EQ(passwordFromStoredText(inFile), row.scrambled);
    EXPECT_EQ(passwordFromStoredText(inRegistry), row.scrambled);
}

// A value that itself begins with the marker is escaped for both stores: left as it is, "~hex:41"
// would read back as "A".
INSTANTIATE_TEST_SUITE_P(
    Passwords, StoredPasswordText,
    ::testing::Values(
        StoredCase{"Empty", "", false, false}, StoredCase{"Ordinary", "\x12\xE6\xF0 x;=[]", false, false},
        StoredCase{"HighBytes", bytes({0x80, 0xff, 0xa0, 0x7f}), false, false},
        StoredCase{"Nul", bytes({'a', 0, 'b'}), true, true}, StoredCase{"AllNul", bytes({0, 0, 0}), true, true},
        StoredCase{"CarriageReturn", "a\rb", true, false}, StoredCase{"LineFeed", "a\nb", true, false},
        StoredCase{"LeadingBlank", " ab", true, false}, StoredCase{"TrailingTab", "ab\t", true, false},
        StoredCase{"TrailingFormFeed", "ab\f", true, false}, StoredCase{"InnerBlankKept", "a b", false, false},
        StoredCase{"StartsWithMarker", "~hex:41", true, true}, StoredCase{"MarkerLater", "x~hex:41", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The marker counts only in lower case, at the very start and with whole pairs of hex digits
// behind it; "~hex:4" has half a pair and stays text.
TEST(StoredPasswordTextReading, TextWithoutAWholeEscapeReadsAsItIs) {
    for (const char* stored : {"plain", "~hex:4", "~hex:4g", "~HEX:41", " ~hex:41", "~hex 41"})
        EXPECT_EQ(passwordFromStoredText(stored), stored);
    EXPECT_EQ(passwordFromStoredText("~hex:"), "");
    EXPECT_EQ(passwordFromStoredText("~hex:00Ff0d"), bytes({0, 0xff, 0x0d}));
}
