// The department dialog's rules without the widgets: what the lists hold after opening,
// what each move does, when the buttons change, and what Save stores.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "rostermill/run/DepartmentChoice.h"

using rostermill::DepartmentChoice;
using rostermill::DepartmentRecord;
using Side = rostermill::DepartmentChoice::Side;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Exercises DepartmentChoice through record tables and item lists alone. Each test lays
// departments into two tables, builds a choice over them and calls fill() before it reads or moves
// anything. The opening cases then compare both lists and the text from saveText(); the later
// tests select items by index, move them and read the lists and button states again. The choice
// writes list indexes back into the available table, so tables and choice share state and the
// tables must outlive it.
std::vector<DepartmentRecord> table(const Pairs& pairs) {
    std::vector<DepartmentRecord> records(1000);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        records[i].code = pairs[i].first;
        records[i].name = pairs[i].second;
    }
    return records;
}

// Gives the names in list order and drops number and selection. Two departments of one name look
// alike here, so only the saved text, which carries the codes, tells them apart.
std::vector<std::string> names(const rostermill::DepartmentItemList& list) {
    std::vector<std::string> result;
    for (const auto& item : list.items()) result.push_back(item.name);
    return result;
}

// One opening: available and stored are table contents in record order, while source and chosen
// are the names expected in list order, and saved is the exact text including its closing comma.
struct OpeningCase {
    const char* name;
    Pairs available;
    Pairs stored;
    std::vector<std::string> source;
    std::vector<std::string> chosen;
    std::string saved;
};

// Test listings name the row, not its bytes.
void PrintTo(const OpeningCase& row, std::ostream* out) { *out << row.name; }

class DepartmentChoiceOpening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(DepartmentChoiceOpening, ListsAfterOpeningAndTextSaved) {
    const auto& c = GetParam();
    // The unfilled rest of each table must not show up as departments. The row with code 3 and an
    // empty name does count as one, so an empty name is not what marks a record as unused.
    auto available = table(c.available);
    auto chosen = table(c.stored);
    DepartmentChoice choice(available, chosen);
    choice.fill();
    EXPECT_EQ(names(choice.srcList()), c.source);
    EXPECT_EQ(names(choice.dstList()), c.chosen);
    EXPECT_EQ(choice.saveText(), c.saved);
    EXPECT_TRUE(choice.srcList().sorted());
    EXPECT_TRUE(choice.dstList().sorted());
}

// A stored department is kept only if code and name both match an available one exactly. Saved
// text follows list order: stored 7, 3 becomes Sales, Workshop and saves as "3,Sales,7,Workshop,",
// while equal names keep their stored order, 8 before 3. A comma inside a name would split the
// text, so that entry is saved with a leading percent sign and the comma as %2C; a percent sign
// alone needs no such form.
INSTANTIATE_TEST_SUITE_P(
    Cases, DepartmentChoiceOpening,
    ::testing::Values(
        OpeningCase{"NoStoredChoice",
                    {{"7", "Workshop"}, {"3", "Sales"}, {"9", "admin"}},
                    {},
                    {"admin", "Sales", "Workshop"},
                    {},
                    ""},
        OpeningCase{"StoredOrderBecomesAlphabetical",
                    {{"3", "Sales"}, {"7", "Workshop"}, {"9", "Admin"}},
                    {{"7", "Workshop"}, {"3", "Sales"}},
                    {"Admin"},
                    {"Sales", "Workshop"},
                    "3,Sales,7,Workshop,"},
        OpeningCase{"RenamedDepartmentDropped",
                    {{"3", "Sales and Marketing"}, {"7", "Workshop"}},
                    {{"3", "Sales"}, {"7", "Workshop"}},
                    {"Sales and Marketing"},
                    {"Workshop"},
                    "7,Workshop,"},
        OpeningCase{"DeletedDepartmentDropped",
                    {{"7", "Workshop"}},
                    {{"3", "Sales"}, {"7", "Workshop"}},
                    {},
                    {"Workshop"},
                    "7,Workshop,"},
        OpeningCase{"NameMatchedInOtherCaseIsNotTheSame", {{"3", "SALES"}}, {{"3", "Sales"}}, {"SALES"}, {}, ""},
        OpeningCase{"StoredTwiceShownOnce",
                    {{"3", "Sales"}, {"7", "Workshop"}},
                    {{"3", "Sales"}, {"3", "Sales"}},
                    {"Workshop"},
                    {"Sales"},
                    "3,Sales,"},
        OpeningCase{"TwoDepartmentsOfOneNameKeepTheirCodes",
                    {{"3", "Stores"}, {"8", "Stores"}, {"5", "Admin"}},
                    {{"8", "Stores"}},
                    {"Admin", "Stores"},
                    {"Stores"},
                    "8,Stores,"},
        OpeningCase{"BothOfOneNameChosen",
                    {{"3", "Stores"}, {"8", "Stores"}},
                    {{"8", "Stores"}, {"3", "Stores"}},
                    {},
                    {"Stores", "Stores"},
                    "8,Stores,3,Stores,"},
        OpeningCase{"NameHoldingTheSeparatorSavedInItsSecondForm",
                    {{"9", "Sales, North"}},
                    {{"9", "Sales, North"}},
                    {},
                    {"Sales, North"},
                    "%9,Sales%2C North,"},
        OpeningCase{"NameHoldingAPercentSavedPlain",
                    {{"12", "100% Quality"}},
                    {{"12", "100% Quality"}},
                    {},
                    {"100% Quality"},
                    "12,100% Quality,"},
        OpeningCase{"EmptyNameIsADepartment", {{"3", ""}, {"7", "Workshop"}}, {{"3", ""}}, {"Workshop"}, {""}, "3,,"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tables are declared before the choice because members are constructed in that order and the
// choice is built from them. Nothing is listed until a test calls fill().
class DepartmentChoiceMoves : public ::testing::Test {
protected:
    // Sorted source after opening: Admin(1) Finance(2) Sales(3) Stores(4) Workshop(5).
    std::vector<DepartmentRecord> available =
        table({{"1", "Admin"}, {"2", "Finance"}, {"3", "Sales"}, {"4", "Stores"}, {"5", "Workshop"}});
    std::vector<DepartmentRecord> chosen = table({});
    DepartmentChoice choice{available, chosen};

    // Adds to the selection without clearing it. Indexes are positions in the list as it stands
    // now, so they shift after a move.
    void select(Side side, std::initializer_list<int> indexes) {
        for (int i : indexes) choice.list(side).setSelected(i, true);
    }
    std::vector<int> selected(Side side) const {
        std::vector<int> result;
        const auto& items = choice.list(side).items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].selected) result.push_back(static_cast<int>(i));
        return result;
    }
};

TEST_F(DepartmentChoiceMoves, OpeningStoresEachItemsIndexAndNumber) {
    choice.fill();
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(available[i].listIndex, static_cast<int>(i));
    // An item's number counts records from 1, hence the subtraction to reach its record.
    for (const auto& item : choice.srcList().items()) EXPECT_EQ(available[item.number - 1].name, item.name);
    // An unused record reads 0, which is also Admin's index, so listIndex alone does not show that
    // a record is listed.
    EXPECT_EQ(available[5].listIndex, 0);
}

TEST_F(DepartmentChoiceMoves, IncludeSelectsTheItemThatTookTheFirstMovedPlace) {
    choice.fill();
    select(Side::Source, {1, 3});  // Finance, Stores
    EXPECT_TRUE(choice.includeSelected());
    EXPECT_EQ(names(choice.srcList()), (std::vector<std::string>{"Admin", "Sales", "Workshop"}));
    EXPECT_EQ(names(choice.dstList()), (std::vector<std::string>{"Finance", "Stores"}));
    // The first moved place was 1. With Finance and Stores gone the source is Admin, Sales,
    // Workshop, so place 1 now holds Sales; the moved items arrive unselected.
    EXPECT_EQ(selected(Side::Source), std::vector<int>{1});  // Sales
    EXPECT_TRUE(selected(Side::Destination).empty());
    EXPECT_EQ(choice.saveText(), "2,Finance,4,Stores,");
}

TEST_F(DepartmentChoiceMoves, IncludeOfTheLastItemsSelectsNothing) {
    choice.fill();
    // The first moved place is 3, but only places 0 to 2 remain, so there is no item to select.
    select(Side::Source, {3, 4});
    EXPECT_TRUE(choice.includeSelected());
    EXPECT_TRUE(selected(Side::Source).empty());
}

TEST_F(DepartmentChoiceMoves, IncludeWithoutSelectionMovesNothingButRecomputesButtons) {
    choice.fill();
    // True means the buttons were recomputed, not that something moved. Exclude stays off because
    // the destination is still empty.
    EXPECT_TRUE(choice.includeSelected());
    EXPECT_EQ(choice.srcList().count(), 5);
    EXPECT_EQ(choice.dstList().count(), 0);
    EXPECT_TRUE(choice.buttons().include);
    EXPECT_FALSE(choice.buttons().exclude);
}

TEST_F(DepartmentChoiceMoves, ButtonsStayAsCreatedUntilAMoveGoesThroughSetItem) {
    chosen = table({{"3", "Sales"}, {"5", "Workshop"}});
    DepartmentChoice opened(available, chosen);
    opened.fill();
    ASSERT_EQ(opened.dstList().count(), 2);
    auto b = opened.buttons();
    EXPECT_TRUE(b.include && b.includeAll);
    EXPECT_FALSE(b.exclude || b.excludeAll) << "opening with a stored choice does not enable Exclude";

    // After this the source is empty and the destination full, yet the buttons keep their opening
    // states, since moving everything does not recompute them.
    opened.includeAll();
    EXPECT_EQ(opened.srcList().count(), 0);
    EXPECT_EQ(opened.dstList().count(), 5);
    b = opened.buttons();
    EXPECT_TRUE(b.include && b.includeAll) << "Include All leaves the states alone";
    EXPECT_FALSE(b.exclude || b.excludeAll);

    opened.list(Side::Destination).setSelected(0, true);  // a double-click excludes whatever the buttons say
    EXPECT_TRUE(opened.excludeSelected());
    b = opened.buttons();
    // Admin went back, leaving one item in the source and four in the destination, so the
    // recomputation turns all four buttons on.
    EXPECT_TRUE(b.include && b.includeAll && b.exclude && b.excludeAll);
    EXPECT_EQ(names(opened.srcList()), std::vector<std::string>{"Admin"});
}

TEST_F(DepartmentChoiceMoves, MoveThatEmptiesItsListLeavesTheButtons) {
    choice.fill();
    select(Side::Source, {0, 1, 2, 3, 4});
    // All five items move and the result is still false: no item is left in the source to select,
    // and that step is what brings the recomputation.
    EXPECT_FALSE(choice.includeSelected());
    EXPECT_EQ(choice.dstList().count(), 5);
    EXPECT_FALSE(choice.buttons().exclude) << "no setItem, so no recomputation";
    EXPECT_TRUE(choice.buttons().include);

    choice.list(Side::Destination).setSelected(2, true);
    EXPECT_TRUE(choice.excludeSelected());
    EXPECT_TRUE(choice.buttons().include && choice.buttons().exclude);
    // The destination is empty after this, but Exclude remains on from the move before it.
    choice.excludeAll();
    EXPECT_EQ(choice.srcList().count(), 5);
    EXPECT_TRUE(choice.buttons().exclude) << "Exclude All leaves the states alone";
    EXPECT_EQ(names(choice.srcList()), (std::vector<std::string>{"Admin", "Finance", "Sales", "Stores", "Workshop"}));
}

TEST_F(DepartmentChoiceMoves, FindDepartmentIgnoresItemsAlreadyMoved) {
    choice.fill();
    DepartmentRecord sales{"3", "Sales", 0};
    EXPECT_EQ(choice.findDepartment(sales), 2);
    select(Side::Source, {2});
    // Moves without the follow-up of includeSelected(), which would have selected Stores at place
    // 2; the last check therefore finds no selection.
    choice.moveSelected(Side::Source, Side::Destination);
    EXPECT_EQ(choice.findDepartment(sales), -1);
    // Workshop is still in the source under code 5, so a search by name alone would find it; code
    // and name must both match.
    EXPECT_EQ(choice.findDepartment(DepartmentRecord{"3", "Workshop", 0}), -1);
    EXPECT_EQ(choice.firstSelection(Side::Source), -1);
}

TEST(DepartmentNameOrder, LettersCompareWithoutRegardToCase) {
    // A plain byte comparison would put "Sales" first, as capitals sort before small letters.
    EXPECT_TRUE(rostermill::departmentNameLess("admin", "Sales"));
    EXPECT_TRUE(rostermill::departmentNameLess("Sales", "stores"));
    // A name is not less than itself, as a sort's ordering requires.
    EXPECT_FALSE(rostermill::departmentNameLess("Sales", "Sales"));
    EXPECT_TRUE(rostermill::departmentNameLess("", "A"));
    EXPECT_TRUE(rostermill::departmentNameLess("SALES", "Sales")) << "equal letters fall back to the bytes";
}

}  // namespace
