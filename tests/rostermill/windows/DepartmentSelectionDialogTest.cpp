// The department selection dialog as the user sees it: sorted lists whose items carry their
// department's number, moves by button and by double-click, button states, Save and Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <string>
#include <vector>

#include "rostermill/windows/DepartmentSelectionDialog.h"
#include "tests/support/ScriptedMessageBoxes.h"

using rostermill::DepartmentRecord;
using rostermill::DepartmentSelectionDialog;

namespace {

// Opens the dialog on two record tables and a list text owned by the fixture, drives it through
// its widgets, and compares what the lists, buttons and text then hold. Each test fills slots of
// chosen before constructing the dialog, shows it, acts, and reads back through texts, numbers and
// buttons. The text is shared state: Save rewrites the fixture's departmentList, while Cancel
// leaves it. Button states are compared as one value, because some actions recompute them and
// others leave them as they were.
std::vector<std::string> texts(const QListWidget* list) {
    std::vector<std::string> result;
    for (int i = 0; i < list->count(); ++i) result.push_back(list->item(i)->text().toStdString());
    return result;
}

// Reads the number stored with each item, which tells apart two departments of the same name where
// the text cannot. It is the one-based row in available: Sales sits at index 1 there and so
// carries 2.
std::vector<int> numbers(const QListWidget* list) {
    std::vector<int> result;
    for (int i = 0; i < list->count(); ++i)
        result.push_back(list->item(i)->data(DepartmentSelectionDialog::numberRole).toInt());
    return result;
}

// As a user does it: a click that selects the item, then the double-click.
void doubleClick(QListWidget* list, int row) {
    // The item's rectangle is in viewport coordinates, so the events go to the viewport and not to
    // the list itself. The tests show the dialog first, so that the items are laid out.
    const QPointF at = list->visualItemRect(list->item(row)).center();
    const QPointF global = list->viewport()->mapToGlobal(at);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    // A release reports the buttons still held down afterwards, hence NoButton here although the
    // left button caused the event.
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

struct Buttons {
    bool include, includeAll, exclude, excludeAll;
    bool operator==(const Buttons&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Buttons& b) {
    return out << "{Include " << b.include << ", Include All " << b.includeAll << ", Exclude " << b.exclude
               << ", Exclude All " << b.excludeAll << "}";
}

class DepartmentDialog : public ::testing::Test {
protected:
    // Both tables have a fixed length of 1000; slots a test does not fill keep empty records, and
    // those do not appear in the lists.
    std::vector<DepartmentRecord> available = std::vector<DepartmentRecord>(1000);
    std::vector<DepartmentRecord> chosen = std::vector<DepartmentRecord>(1000);
    // Deliberately not derived from chosen, which starts empty: text left alone stays
    // "7,Workshop,", while text rebuilt from an empty choice would become "".
    std::string departmentList = "7,Workshop,";
    testing_support::ScriptedMessageBoxes boxes;

    void SetUp() override {
        // Row order is neither alphabetical nor by code, so sorting and numbering both show. Two
        // rows share the name Stores, and café would come last in plain byte order.
        const std::vector<std::pair<std::string, std::string>> rows{{"7", "Workshop"}, {"3", "Sales"},  {"12", "Admin"},
                                                                    {"5", "Stores"},   {"9", "Stores"}, {"4", "café"}};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            available[i].code = rows[i].first;
            available[i].name = rows[i].second;
        }
    }
    Buttons buttons(const DepartmentSelectionDialog& d) const {
        return {d.includeButton->isEnabled(), d.includeAllButton->isEnabled(), d.excludeButton->isEnabled(),
                d.excludeAllButton->isEnabled()};
    }
};

TEST_F(DepartmentDialog, OpensWithSortedListsWhoseItemsCarryTheirNumber) {
    chosen[0] = {"9", "Stores", 0};
    chosen[1] = {"7", "Workshop", 0};
    DepartmentSelectionDialog dialog(available, chosen, departmentList, boxes);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Department Selection");
    EXPECT_EQ(texts(dialog.availableList), (std::vector<std::string>{"Admin", "café", "Sales", "Stores"}));
    // Admin is the third row of available, café the sixth, Sales the second, and the remaining
    // Stores, code 5, the fourth.
    EXPECT_EQ(numbers(dialog.availableList), (std::vector<int>{3, 6, 2, 4}));
    EXPECT_EQ(texts(dialog.chosenList), (std::vector<std::string>{"Stores", "Workshop"}));
    // Code 9 is what picks the fifth row here; by name alone the Stores in row four would match as
    // well.
    EXPECT_EQ(numbers(dialog.chosenList), (std::vector<int>{5, 1}));
    EXPECT_EQ(buttons(dialog), (Buttons{true, true, false, false})) << "opening recomputes nothing";
}

TEST_F(DepartmentDialog, IncludeMovesTheSelectionAndSelectsTheNextItem) {
    DepartmentSelectionDialog dialog(available, chosen, departmentList, boxes);
    dialog.show();
    // Two neighbouring items are selected, so the selection afterwards has to land on the item
    // that followed the last one moved, a Stores, now at row 1.
    dialog.availableList->item(1)->setSelected(true);  // café
    dialog.availableList->item(2)->setSelected(true);  // Sales
    dialog.includeButton->click();
    EXPECT_EQ(texts(dialog.availableList), (std::vector<std::string>{"Admin", "Stores", "Stores", "Workshop"}));
    EXPECT_EQ(texts(dialog.chosenList), (std::vector<std::string>{"café", "Sales"}));
    ASSERT_EQ(dialog.availableList->selectedItems().size(), 1);
    EXPECT_EQ(dialog.availableList->selectedItems().front()->text().toStdString(), "Stores");
    EXPECT_EQ(buttons(dialog), (Buttons{true, true, true, true}));
}

TEST_F(DepartmentDialog, DoubleClickMovesWhateverTheButtonsSay) {
    chosen[0] = {"3", "Sales", 0};
    DepartmentSelectionDialog dialog(available, chosen, departmentList, boxes);
    dialog.show();
    dialog.includeAllButton->click();
    EXPECT_EQ(dialog.availableList->count(), 0);
    EXPECT_EQ(buttons(dialog), (Buttons{true, true, false, false})) << "Include All recomputes nothing";

    // Exclude is still disabled at this point, yet the double-click moves the item, and this move
    // does recompute the buttons: both lists now hold something, so all four are enabled.
    doubleClick(dialog.chosenList, 0);  // Admin
    EXPECT_EQ(texts(dialog.availableList), std::vector<std::string>{"Admin"});
    EXPECT_EQ(dialog.chosenList->count(), 5);
    EXPECT_EQ(buttons(dialog), (Buttons{true, true, true, true}));
}

TEST_F(DepartmentDialog, SaveBuildsTheListInTheChosenListsOrder) {
    chosen[0] = {"7", "Workshop", 0};
    chosen[1] = {"9", "Stores", 0};
    chosen[2] = {"12", "Admin", 0};
    DepartmentSelectionDialog dialog(available, chosen, departmentList, boxes);
    dialog.show();
    dialog.saveButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The slots were filled as 7, 9, 12, but the text follows the sorted names Admin, Stores,
    // Workshop. Each entry is code, comma, name, comma, so the text ends in a comma too.
    EXPECT_EQ(departmentList, "12,Admin,9,Stores,7,Workshop,");
}

TEST_F(DepartmentDialog, CancelKeepsTheListText) {
    DepartmentSelectionDialog dialog(available, chosen, departmentList, boxes);
    dialog.show();
    // Changes the lists first, so that Cancel has a choice to discard.
    dialog.includeAllButton->click();
    dialog.cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(departmentList, "7,Workshop,");
}

TEST_F(DepartmentDialog, SavingAnEmptyChoiceStoresEmptyText) {
    chosen[0] = {"7", "Workshop", 0};
    DepartmentSelectionDialog dialog(available, chosen, departmentList, boxes);
    dialog.show();
    ASSERT_FALSE(dialog.excludeButton->isEnabled());
    doubleClick(dialog.chosenList, 0);
    EXPECT_EQ(dialog.chosenList->count(), 0);
    // Exclude and Exclude All follow the chosen list, now empty; the Include pair stays enabled
    // because all six departments are available again.
    EXPECT_EQ(buttons(dialog), (Buttons{true, true, false, false})) << "an Exclude that empties its list";
    dialog.saveButton->click();
    EXPECT_EQ(departmentList, "");
}

}  // namespace
