/*
 * Checks how a comma-separated list of event codes is cut into a reusable table of fixed size,
 * with blanks, empty pieces, leftovers of an earlier split and a list that is too long.
 */
#include "clockferry/run/EventCodePieces.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using clockferry::EventCodePieces;

// Copies out the first count items alone, so what lies behind them is checked apart, in the reuse
// test below.
std::vector<std::string> split(const std::string& text) {
    EventCodePieces pieces;
    clockferry::splitEventCodes(text, pieces);
    return {pieces.items.begin(), pieces.items.begin() + pieces.count};
}

struct SplitCase {
    const char* name;
    const char* text;
    std::vector<std::string> pieces;
};

class SplitEventCodesTest : public ::testing::TestWithParam<SplitCase> {};

// Blanks at both ends of a piece are dropped, but an empty piece still counts: "43, 44 ,x,,151"
// has four commas and gives five pieces, the fourth one empty.
TEST_P(SplitEventCodesTest, GivesOnePieceMoreThanCommas) { EXPECT_EQ(split(GetParam().text), GetParam().pieces); }

INSTANTIATE_TEST_SUITE_P(Cases, SplitEventCodesTest,
                         ::testing::Values(SplitCase{"TwoCodes", "43,44", {"43", "44"}},
                                           SplitCase{
                                               "BlanksAndEmptyPiece", "43, 44 ,x,,151", {"43", "44", "x", "", "151"}},
                                           SplitCase{"Empty", "", {""}}, SplitCase{"TrailingComma", "43,", {"43", ""}},
                                           SplitCase{"OnlyBlanks", "   ", {""}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(splitEventCodes, ClearsThePiecesOfTheEarlierSplit) {
    EventCodePieces pieces;
    clockferry::splitEventCodes("1,2,3", pieces);
    clockferry::splitEventCodes("7", pieces);
    EXPECT_EQ(pieces.count, 1);
    EXPECT_EQ(pieces.items[0], "7");
    EXPECT_EQ(pieces.items[1], "");
    EXPECT_EQ(pieces.items[2], "");
}

TEST(splitEventCodes, DropsPiecesBeyondTheTableWithoutWritingPastIt) {
    // Codes 1 to 1500 go in by order, so piece n holds n, and a last piece of 1000 shows that the
    // later 500 were the ones dropped.
    std::string text;
    for (int code = 1; code <= 1500; ++code) text += (code > 1 ? "," : "") + std::to_string(code);
    auto pieces = std::make_unique<EventCodePieces>();
    clockferry::splitEventCodes(text, *pieces);
    EXPECT_EQ(pieces->count, EventCodePieces::kCapacity);
    EXPECT_EQ(pieces->items.front(), "1");
    EXPECT_EQ(pieces->items.back(), "1000");
}

}  // namespace
