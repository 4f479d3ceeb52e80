// The employee number field dialog: which label it selects for the stored column, what
// Save and Cancel write, and that each dialog reads the setting only when it is made.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QToolButton>

#include <optional>
#include <ostream>
#include <string>

#include "platform/IniFile.h"
#include "rostermill/windows/EmployeeNumberFieldDialog.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"

using rostermill::EmployeeNumberFieldDialog;
using testing_support::TempDir;

namespace {

// Constructs the dialog on a settings file in a temporary folder and checks the selected label,
// then what Save and Cancel leave in that file. The parameterized cases cover opening; the fixture
// tests cover saving, cancelling and a failed write. List index and column number differ by one:
// sFieldValue1 is index 0, sFieldValue20 is index 19, and -1 means no selection. Dialogs that
// close are made with new and delete themselves later, so those tests watch them through a
// QPointer, which turns null on deletion.
struct StoredFieldCase {
    const char* name;
    std::optional<std::string> stored;  // nullopt: no file at all
    int selected;
};

// Test listings name the row, not its bytes.
void PrintTo(const StoredFieldCase& row, std::ostream* out) { *out << row.name; }

class CustomFieldSelectionOnOpening : public ::testing::TestWithParam<StoredFieldCase> {};

TEST_P(CustomFieldSelectionOnOpening, SelectsTheStoredColumn) {
    TempDir dir;
    const auto ini = dir.file("Rostermill.INI");
    // Without a stored value nothing is written, so the dialog meets a missing file and not an
    // empty key.
    if (GetParam().stored)
        platform::IniFile(ini).writeString("System", "Employee Number Field Name", *GetParam().stored);
    testing_support::ScriptedMessageBoxes boxes;
    EmployeeNumberFieldDialog dialog(ini, boxes);
    EXPECT_EQ(dialog.employeeFieldList->count(), 20);
    EXPECT_EQ(dialog.employeeFieldList->itemText(19).toStdString(), "Custom Field 20");
    EXPECT_EQ(dialog.employeeFieldList->currentIndex(), GetParam().selected);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Select Employee Number Field");
}

// A missing file selects the first label, but a key that is present and empty selects none, so the
// default applies to absence alone. Matching is by exact letter case, and 21 is past the end of
// the list. The last argument turns the row names into test names, which must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, CustomFieldSelectionOnOpening,
                         ::testing::Values(StoredFieldCase{"NoFile", std::nullopt, 0},
                                           StoredFieldCase{"First", "sFieldValue1", 0},
                                           StoredFieldCase{"Last", "sFieldValue20", 19},
                                           StoredFieldCase{"OtherLetterCase", "sfieldvalue2", -1},
                                           StoredFieldCase{"AboveTwenty", "sFieldValue21", -1},
                                           StoredFieldCase{"Empty", "", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

class CustomFieldSelection : public ::testing::Test {
protected:
    // Must stay above ini, whose initializer uses it: members are initialized in the order of
    // declaration.
    TempDir dir;
    std::string ini = dir.file("Rostermill.INI");
    testing_support::ScriptedMessageBoxes boxes;

    std::string stored() const {
        return platform::IniFile(ini).readString("System", "Employee Number Field Name", "<none>");
    }
    void store(const std::string& value) {
        platform::IniFile(ini).writeString("System", "Employee Number Field Name", value);
    }
};

TEST_F(CustomFieldSelection, SaveWritesTheChosenColumnAndCloses) {
    store("sFieldValue20");
    QPointer<EmployeeNumberFieldDialog> dialog = new EmployeeNumberFieldDialog(ini, boxes);
    dialog->show();
    dialog->employeeFieldList->setCurrentIndex(4);
    dialog->saveButton->click();
    EXPECT_EQ(stored(), "sFieldValue5");
    // Closing only schedules the deletion. No event loop runs here to carry it out, so the pending
    // delete is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "a closed dialog is gone; the next use makes a new one";
}

TEST_F(CustomFieldSelection, SaveWithoutChangeWritesTheSameColumnAgain) {
    store("sFieldValue20");
    auto* dialog = new EmployeeNumberFieldDialog(ini, boxes);
    dialog->saveClicked();
    EXPECT_EQ(stored(), "sFieldValue20");
    // Compares the whole file, so an extra key, a second section or other line endings would show
    // up.
    EXPECT_EQ(testing_support::readFile(ini), "[System]\r\nEmployee Number Field Name=sFieldValue20\r\n")
        << "only the one key";
}

TEST_F(CustomFieldSelection, SaveWithNoSelectionWritesNothingAndCloses) {
    // The letter case matches no column, so the dialog opens at -1 and Save has nothing to write.
    store("SFIELDVALUE3");
    const auto before = testing_support::readFile(ini);
    QPointer<EmployeeNumberFieldDialog> dialog = new EmployeeNumberFieldDialog(ini, boxes);
    dialog->show();
    ASSERT_EQ(dialog->employeeFieldList->currentIndex(), -1);
    dialog->saveButton->click();
    EXPECT_EQ(testing_support::readFile(ini), before);
    // The dialog may already be deleted or merely hidden; the null test comes first so that a
    // deleted dialog is not dereferenced.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(CustomFieldSelection, CancelLeavesTheFileUntouched) {
    QPointer<EmployeeNumberFieldDialog> dialog = new EmployeeNumberFieldDialog(ini, boxes);
    dialog->show();
    dialog->employeeFieldList->setCurrentIndex(7);
    dialog->cancelButton->click();
    // No file existed before, so this also shows that opening the dialog does not create one.
    EXPECT_FALSE(testing_support::fileExists(ini));
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

TEST_F(CustomFieldSelection, EachDialogReadsTheSettingWhenMade) {
    store("sFieldValue2");
    auto* first = new EmployeeNumberFieldDialog(ini, boxes);
    auto* second = new EmployeeNumberFieldDialog(ini, boxes);
    first->show();
    second->show();
    first->employeeFieldList->setCurrentIndex(9);
    first->saveClicked();
    EXPECT_EQ(stored(), "sFieldValue10");
    EXPECT_EQ(second->employeeFieldList->currentIndex(), 1) << "an open dialog does not see another's save";
    // The second dialog still has index 1 from its own opening and writes sFieldValue2 over the
    // first one's sFieldValue10: the last Save wins.
    second->saveClicked();
    EXPECT_EQ(stored(), "sFieldValue2");
}

TEST_F(CustomFieldSelection, AFailedWriteIsShownAndTheDialogStaysOpen) {
    // The parent folder does not exist, so the file can be neither read nor created. Reading falls
    // back to the first label, which gives Save a column to write and so brings it to the failing
    // write.
    const auto unreachable = dir.file("missing-folder/Rostermill.INI");
    QPointer<EmployeeNumberFieldDialog> dialog = new EmployeeNumberFieldDialog(unreachable, boxes);
    dialog->show();
    dialog->saveButton->click();
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    // The dialog did not close and so did not schedule its own deletion; the test has to free it.
    delete dialog.data();
}

}  // namespace
