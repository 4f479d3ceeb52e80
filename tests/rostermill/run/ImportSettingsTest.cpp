// The import settings file and the department list routines.
#include "platform/IniFile.h"
#include "rostermill/run/DepartmentList.h"
#include "rostermill/run/ImportSettings.h"
#include "rostermill/run/RostermillState.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace rostermill;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

// Runs the two list routines in the order they depend on: splitList fills listPieces and
// pieceCount, and pairDepartments turns these into chosenDepartments and chosenCount. The work is
// done in the caller's state, so a test can look into the tables afterwards, and a second call on
// the same state shows what the first one left behind.
Pairs parse(RostermillState& state, const std::string& text) {
    splitList(state.listPieces, state.pieceCount, text, ',');
    // Both 999s are the last index of a table, not its size: the tables hold 1000 entries.
    pairDepartments(state.chosenDepartments, 999, state.chosenCount, state.listPieces, 999, state.pieceCount);
    Pairs pairs;
    for (int i = 0; i < state.chosenCount; ++i) {
        pairs.emplace_back(state.chosenDepartments[i].code, state.chosenDepartments[i].name);
    }
    return pairs;
}

// One list text with what it must give. The piece count is checked apart from the pairs, because a
// piece dropped in pairing still counts: "3,Sales,7," is three pieces but one pair.
struct ListCase {
    const char* name;
    std::string text;
    int pieces;
    Pairs pairs;
};

class DepartmentListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(DepartmentListTest, SplitsAndPairs) {
    const auto& row = GetParam();
    auto state = std::make_unique<RostermillState>();
    // Taken before the parse, so that the last expectation can tell whether splitting left the
    // caller's text as it was.
    const std::string before = row.text;
    EXPECT_EQ(parse(*state, row.text), row.pairs);
    EXPECT_EQ(state->pieceCount, row.pieces);
    EXPECT_EQ(row.text, before);
}

// A comma ends a piece, so the one at the end of a list does not start an empty piece. Pieces are
// then taken two by two as code and name. An unescaped comma in a name therefore shifts what
// follows: "3,Sales, North,7,Workshop," has five pieces, " North" becomes a code with the name
// "7", and "Workshop" is dropped as the odd one. A "%" before the code marks the name as escaped,
// and without it "50%2C off" is taken literally.
INSTANTIATE_TEST_SUITE_P(
    Rows, DepartmentListTest,
    ::testing::Values(
        ListCase{"Empty", "", 0, {}},
        ListCase{"TwoDepartments", "3,Sales,7,Workshop,", 4, {{"3", "Sales"}, {"7", "Workshop"}}},
        ListCase{"OddCountDropsLastPiece", "3,Sales,7,", 3, {{"3", "Sales"}}},
        ListCase{"EmptyPieceIsAName", "3,,7,Workshop,", 4, {{"3", ""}, {"7", "Workshop"}}},
        ListCase{"CommaInOldListShiftsPairs", "3,Sales, North,7,Workshop,", 5, {{"3", "Sales"}, {" North", "7"}}},
        ListCase{"LastPieceWithoutSeparatorIsKept", "3,Sales,7,Workshop", 4, {{"3", "Sales"}, {"7", "Workshop"}}},
        ListCase{"BlanksKept", " 3 , Sales ,", 2, {{" 3 ", " Sales "}}},
        ListCase{"EscapedNameWithComma", "%9,Sales%2C North,4,Stores,", 4, {{"9", "Sales, North"}, {"4", "Stores"}}},
        ListCase{"EscapedNameWithPercent", "%5,100%25 Quality%2c,", 2, {{"5", "100% Quality,"}}},
        ListCase{"PercentInPlainNameStaysAsIs", "5,50%2C off,", 2, {{"5", "50%2C off"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Names go out plain unless a "," needs the second form, and every one comes back as it was.
TEST(DepartmentListStore, NamesWithCommaOrPercentSurviveARoundTrip) {
    auto state = std::make_unique<RostermillState>();
    DepartmentTable& records = state->availableDepartments;
    records[0] = {"3", "Sales", 0};
    records[1] = {"9", "Sales, North", 0};
    records[2] = {"12", "100% Quality", 0};
    records[3] = {"4", "", 0};
    records[4] = {"5", "50%2C off", 0};
    // This name has both characters, so the "%" must be escaped as well as the comma: "100%, all"
    // becomes "100%25%2C all". Record 4, which has no comma, stays plain although it looks
    // escaped, and its code gets no "%".
    records[5] = {"6", "100%, all", 0};
    const std::string text = buildDepartmentList(records, 6);
    EXPECT_EQ(text, "3,Sales,%9,Sales%2C North,12,100% Quality,4,,5,50%2C off,%6,100%25%2C all,");
    EXPECT_EQ(parse(*state, text), (Pairs{{"3", "Sales"},
                                          {"9", "Sales, North"},
                                          {"12", "100% Quality"},
                                          {"4", ""},
                                          {"5", "50%2C off"},
                                          {"6", "100%, all"}}));
}

// Lists an earlier build wrote, with a "%" name in the second form, read as they always did.
TEST(DepartmentListStore, PercentNamesInTheSecondFormStillRead) {
    auto state = std::make_unique<RostermillState>();
    // The writer would leave this name plain, since it has no comma. The reader goes by the "%"
    // before the code alone, so "%25" still turns back into "%".
    EXPECT_EQ(parse(*state, "%12,100%25 Quality,"), (Pairs{{"12", "100% Quality"}}));
}

TEST(DepartmentListStore, PlainNamesAreWrittenAsBefore) {
    DepartmentTable records;
    records[0] = {"3", "Sales", 0};
    records[1] = {"7", "Workshop", 0};
    EXPECT_EQ(buildDepartmentList(records, 2), "3,Sales,7,Workshop,");
    // With a count of 0 the filled records are not looked at. The empty text reads back as no
    // pieces, hence no choice.
    EXPECT_EQ(buildDepartmentList(records, 0), "");
}

TEST(DepartmentListLimits, PiecesBeyondTheTableAreDropped) {
    auto state = std::make_unique<RostermillState>();
    std::string text;
    // Makes the pieces "0" to "1002", three more than the table holds. Pieces 0 to 999 are kept
    // and "1000", "1001" and "1002" are dropped without an error. Pair i takes pieces 2i and 2i +
    // 1, so the last pair, 499, is "998" with "999".
    for (int i = 0; i < 1003; ++i) text += std::to_string(i) + ",";
    splitList(state->listPieces, state->pieceCount, text, ',');
    EXPECT_EQ(state->pieceCount, 1000);
    EXPECT_EQ(state->listPieces[999], "999");
    pairDepartments(state->chosenDepartments, 999, state->chosenCount, state->listPieces, 999, state->pieceCount);
    EXPECT_EQ(state->chosenCount, 500);
    EXPECT_EQ(state->chosenDepartments[499].code, "998");
    EXPECT_EQ(state->chosenDepartments[499].name, "999");
}

TEST(DepartmentListLimits, EarlierEntriesAreEmptiedFirst) {
    auto state = std::make_unique<RostermillState>();
    parse(*state, "3,Sales,7,Workshop,8,Stores,");
    // Set by hand to something other than 0, so that the reset shows. The next list has a single
    // pair, yet entry 2 must be emptied too, not just the entry that is overwritten.
    state->chosenDepartments[2].listIndex = 5;
    EXPECT_EQ(parse(*state, "1,One,"), (Pairs{{"1", "One"}}));
    EXPECT_EQ(state->pieceCount, 2);
    EXPECT_EQ(state->listPieces[2], "");
    EXPECT_EQ(state->chosenDepartments[1].code, "");
    EXPECT_EQ(state->chosenDepartments[2].listIndex, 0);
}

TEST(ImportSettingsFile, NoFileGivesDefaultsAndTheRunWritesTheColumnBack) {
    testing_support::TempDir dir;
    const std::string ini = dir.file("Rostermill.INI");
    EXPECT_EQ(readDepartmentList(ini), "");
    EXPECT_EQ(common::readEmployeeNumberField(ini), "sFieldValue1");
    // Has to be checked before readImportSettings, which creates the file. The two single reads
    // above give their defaults without writing.
    EXPECT_FALSE(testing_support::fileExists(ini));
    const ImportSettings settings = readImportSettings(ini);
    EXPECT_EQ(settings.departmentList, "");
    EXPECT_EQ(settings.employeeNumberField, "sFieldValue1");
    // The fallback "?" differs from the default column, so a key that was not written cannot pass
    // for one that was.
    EXPECT_EQ(platform::IniFile(ini).readString("System", "Employee Number Field Name", "?"), "sFieldValue1");
    EXPECT_FALSE(platform::IniFile(ini).sectionExists("Departments"));
}

TEST(ImportSettingsFile, StoredValuesAreReadAsTheyAre) {
    testing_support::TempDir dir;
    const std::string ini = dir.file("Rostermill.INI");
    testing_support::writeFile(ini,
                               "[Departments]\nDepartment names=3,Sales,7,Workshop,\n"
                               "[System]\nEmployee Number Field Name=sFieldValue7\n");
    const ImportSettings settings = readImportSettings(ini);
    EXPECT_EQ(settings.departmentList, "3,Sales,7,Workshop,");
    EXPECT_EQ(settings.employeeNumberField, "sFieldValue7");
    writeDepartmentList(ini, "1,One,");
    // atIndex counts from zero, so 19 is the twentieth column, sFieldValue20.
    common::writeEmployeeNumberField(ini, *common::EmployeeColumn::atIndex(19));
    EXPECT_EQ(readDepartmentList(ini), "1,One,");
    EXPECT_EQ(common::readEmployeeNumberField(ini), "sFieldValue20");
}

struct KeptKeysCase {
    const char* name;
    const char* text;  // the settings file, or nullptr for none
};
// Lets GoogleTest show the case by its name; without it the struct would be printed as raw bytes.
void PrintTo(const KeptKeysCase& c, std::ostream* os) { *os << c.name; }

class ImportSettingsPeek : public ::testing::TestWithParam<KeptKeysCase> {};

// The dry run's read gives the run's values without writing, and tells beforehand whether
// the run's read will write the file.
TEST_P(ImportSettingsPeek, GivesTheRunsValuesAndForetellsItsWrite) {
    testing_support::TempDir dir;
    const std::string ini = dir.file("Rostermill.INI");
    if (GetParam().text) testing_support::writeFile(ini, GetParam().text);
    const auto bytes = [&] { return testing_support::fileExists(ini) ? testing_support::readFile(ini) : "<none>"; };
    const std::string before = bytes();

    // Both questions are asked before readImportSettings, which may rewrite the file and so change
    // the answers. The bytes are compared in between to show that asking wrote nothing.
    const ImportSettings peeked = peekImportSettings(ini);
    const bool foretold = importSettingsWouldBeWritten(ini);
    EXPECT_EQ(bytes(), before);
    const ImportSettings read = readImportSettings(ini);
    EXPECT_EQ(peeked.departmentList, read.departmentList);
    EXPECT_EQ(peeked.employeeNumberField, read.employeeNumberField);
    EXPECT_EQ(peeked.answerTimeout, read.answerTimeout);
    // The expected answer is not in the table: it is whatever the real read did to the file. A
    // change in the rules for writing back must therefore reach importSettingsWouldBeWritten too,
    // or a row fails here.
    EXPECT_EQ(foretold, bytes() != before) << bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportSettingsPeek,
    ::testing::Values(
        KeptKeysCase{"NoFile", nullptr},
        KeptKeysCase{"BothKeysAsWritten",
                     "[System]\nEmployee Number Field Name=sFieldValue2\n[BioStar]\nAnswer Timeout=30\n"},
        KeptKeysCase{"TimeoutMissing", "[System]\nEmployee Number Field Name=sFieldValue2\n"},
        KeptKeysCase{"FieldMissing", "[BioStar]\nAnswer Timeout=30\n"},
        KeptKeysCase{"TimeoutWithALeadingZero",
                     "[System]\nEmployee Number Field Name=sFieldValue2\n[BioStar]\nAnswer Timeout=030\n"},
        KeptKeysCase{"TimeoutOutOfRange",
                     "[System]\nEmployee Number Field Name=sFieldValue2\n[BioStar]\nAnswer Timeout=-5\n"},
        KeptKeysCase{"FieldNotOneOfTheTwenty",
                     "[System]\nEmployee Number Field Name=sFieldValue99\n[BioStar]\nAnswer Timeout=30\n"},
        KeptKeysCase{"BlanksAroundTheValues",
                     "[System]\nEmployee Number Field Name = sFieldValue2 \n[BioStar]\nAnswer Timeout= 30\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
