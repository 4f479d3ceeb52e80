// Rostermill from the keyboard: the menu bar with F10, Alt and Alt+S; every dialog starting
// in its first field, and every button showing when it has the focus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/odbc/OdbcConnection.h"
#include "rostermill/windows/DatabaseSetupDialog.h"
#include "rostermill/windows/DepartmentSelectionDialog.h"
#include "rostermill/windows/EmployeeNumberFieldDialog.h"
#include "tests/rostermill/windows/MainWindowFixture.h"
#include "tests/support/EventWaiting.h"
#include "tests/support/OnScreen.h"

using rostermill_test::MainWindowFixture;

namespace {

// A key pressed as the user presses it: it goes to whatever has the keyboard.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // QTest sends a key to exactly the widget it is given, so the choice is made here. An open
    // menu comes first, because it takes the keys while the focus widget beneath it stays the
    // same. The active window is the last resort, for when no widget has the focus.
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    // This leaves only `press`, not the test that called it; the test is marked as failed but runs
    // on.
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

class Keyboard : public MainWindowFixture {
public:
    // The connection string is stored before the window opens. The window is then activated, since
    // keyboard focus and shortcuts work only in an active window. The check is an EXPECT because
    // googletest's ASSERT macros cannot be used in a function that returns a value.
    rostermill::MainWindow& openMainWindow() {
        storeConnectionString();
        auto& window = open();
        EXPECT_TRUE(testing_support::activate(&window));
        return window;
    }
};

TEST_F(Keyboard, MenuEntriesHaveMnemonicsThatAreNoneOfTheButtons) {
    auto& window = openMainWindow();
    EXPECT_EQ(window.setupMenu->title(), "&Setup");
    std::vector<std::string> entries;
    for (QAction* action : window.setupMenu->actions()) entries.push_back(action->text().toStdString());
    // The whole list is compared, so a new, renamed or reordered entry has to be entered here,
    // with a letter that differs from D, P and E.
    EXPECT_EQ(entries, (std::vector<std::string>{"&Database", "De&partments", "&Employee Number Field"}));
    // The mnemonic is the character after the '&': in a text such as "Ca&ncel" the '&' is at 2 and
    // the 'n' at 3. A button that used S as well would make Alt+S ambiguous with the Setup menu.
    for (QToolButton* button : {window.mergeButton, window.cancelButton})
        EXPECT_NE(button->text().at(button->text().indexOf('&') + 1).toLower(), 's');
}

struct MenuKeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool opensTheMenu;  // Alt+S opens it at once; F10 and Alt light it first
};

void PrintTo(const MenuKeyCase& row, std::ostream* out) { *out << row.name; }

// `Keyboard` already brings in googletest's Test class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class KeyboardMenu : public Keyboard, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(KeyboardMenu, ReachesTheDatabaseSetup) {
    auto& window = openMainWindow();
    const QRect firstTitle = window.menuBar()->actionGeometry(window.setupMenu->menuAction());
    // Taken before any key is pressed, as the picture that the lit title must differ from.
    const QImage unlit = window.menuBar()->grab(firstTitle).toImage();
    press(GetParam().key, GetParam().modifiers);
    // F10 and Alt only move the keyboard to the menu bar and light its first title; Down then
    // opens the menu. From the next check on, all three keys have led to the same state.
    if (!GetParam().opensTheMenu) {
        EXPECT_EQ(window.menuBar()->activeAction(), window.setupMenu->menuAction());
        EXPECT_NE(window.menuBar()->grab(firstTitle).toImage(), unlit) << "the first title is lit";
        EXPECT_TRUE(window.menuBar()->hasFocus());
        press(Qt::Key_Down);
    }
    // This has to stop the test on failure: without the open menu, the D below would go to some
    // other widget.
    ASSERT_EQ(QApplication::activePopupWidget(), window.setupMenu);
    bool databaseSetupShown = false;
    // Set up before the key that brings up the dialog. The callback notes that the dialog came and
    // also cancels it, so that it does not stay open waiting for a user.
    testing_support::whenShown<rostermill::DatabaseSetupDialog>([&](rostermill::DatabaseSetupDialog* dialog) {
        databaseSetupShown = true;
        dialog->cancelClicked();
    });
    press(Qt::Key_D);
    // The dialog need not be up by the time the key press returns, hence the wait instead of a
    // plain check.
    EXPECT_TRUE(testing_support::waitUntil([&] { return databaseSetupShown; }));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardMenu,
                         ::testing::Values(MenuKeyCase{"F10", Qt::Key_F10, Qt::NoModifier, false},
                                           MenuKeyCase{"Alt", Qt::Key_Alt, Qt::NoModifier, false},
                                           MenuKeyCase{"AltS", Qt::Key_S, Qt::AltModifier, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keyboard, TheMainWindowsButtonsShowFocus) {
    auto& window = openMainWindow();
    for (QAbstractButton* button : std::vector<QAbstractButton*>{window.mergeButton, window.cancelButton})
        EXPECT_TRUE(testing_support::showsFocus(button)) << button->objectName().toStdString();
}

// Each dialog: the keyboard starts in its first field, and every button it can reach shows
// when it has the focus.
class KeyboardDialog;

// This struct and the fixture refer to each other: `make` takes the fixture, and the fixture is
// parameterised with this struct. The forward declaration above is enough here, because only a
// reference is named.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(KeyboardDialog&)> make;
    // The fields in the order Tab reaches them, the first one holding the focus at the start.
    std::vector<std::string> tabOrder;
};

void PrintTo(const DialogCase& row, std::ostream* out) { *out << row.name; }

class KeyboardDialog : public Keyboard, public ::testing::WithParamInterface<DialogCase> {
public:
    // The makers are static so that their plain addresses fit `DialogCase::make`. They pass the
    // fixture's own members to the dialogs; the test's dialog is a local variable and is gone
    // before those members are.
    static std::unique_ptr<QDialog> databaseSetup(KeyboardDialog& test) {
        test.connection.setConnectionString("Driver=SQLite3;Database=/data/BioStar.db;");
        // Takes the place of the connection string builder: it hands back the text it was given,
        // without opening anything.
        return std::make_unique<rostermill::DatabaseSetupDialog>(
            test.connection, test.registryRoot, test.boxes,
            [](QWidget*, const std::string& initial) { return initial; }, nullptr);
    }
    static std::unique_ptr<QDialog> departments(KeyboardDialog& test) {
        // Entries are written by index, which works because the vectors already have their full
        // size. Workshop is in both, so neither list starts without a department.
        test.available[0] = {"3", "Sales", 0};
        test.available[1] = {"7", "Workshop", 0};
        test.chosen[0] = {"7", "Workshop", 0};
        return std::make_unique<rostermill::DepartmentSelectionDialog>(test.available, test.chosen, test.list,
                                                                       test.boxes);
    }
    static std::unique_ptr<QDialog> employeeNumberField(KeyboardDialog& test) {
        auto dialog = std::make_unique<rostermill::EmployeeNumberFieldDialog>(test.iniPath(), test.boxes);
        // The unique_ptr owns the dialog. If closing also deleted it, it would be deleted a second
        // time when the pointer goes out of scope.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return dialog;
    }

    platform::OdbcConnection connection;
    // Both vectors are created with 1000 blank records; an empty vector would make the assignments
    // by index in `departments` run out of bounds.
    std::vector<rostermill::DepartmentRecord> available = std::vector<rostermill::DepartmentRecord>(1000);
    std::vector<rostermill::DepartmentRecord> chosen = std::vector<rostermill::DepartmentRecord>(1000);
    std::string list;
};

TEST_P(KeyboardDialog, StartsInTheFirstFieldTabsInOrderAndEveryButtonShowsFocus) {
    std::unique_ptr<QDialog> dialog = GetParam().make(*this);
    // Nothing has the keyboard focus in a window that is not active, so the checks below would
    // mean nothing if this failed.
    ASSERT_TRUE(testing_support::activate(dialog.get()));
    std::vector<std::string> expected = GetParam().tabOrder;
    expected.push_back(expected.front());  // and round again
    // The number of steps is one less than the number of names, because the first name is where
    // the focus starts. DatabaseSetup lists 4 fields, `expected` grows to 5, and 4 steps lead back
    // to connectionStringEdit.
    EXPECT_EQ(testing_support::tabOrder(dialog.get(), static_cast<int>(expected.size()) - 1), expected);
    const auto buttons = testing_support::focusableButtons(dialog.get());
    // A dialog in which no button was found would otherwise pass the loop below without a single
    // check.
    EXPECT_FALSE(buttons.empty());
    for (QAbstractButton* button : buttons)
        EXPECT_TRUE(testing_support::showsFocus(button)) << button->objectName().toStdString();
    dialog->hide();
}

// The strings are the object names of the widgets, so renaming a widget or changing a dialog's tab
// order has to be followed here.
INSTANTIATE_TEST_SUITE_P(Dialogs, KeyboardDialog,
                         ::testing::Values(DialogCase{"DatabaseSetup",
                                                      &KeyboardDialog::databaseSetup,
                                                      {"connectionStringEdit", "buildConnectionStringButton",
                                                       "saveButton", "cancelButton"}},
                                           DialogCase{"Departments",
                                                      &KeyboardDialog::departments,
                                                      {"availableList", "includeAllButton", "includeButton",
                                                       "chosenList", "saveButton", "cancelButton"}},
                                           DialogCase{"EmployeeNumberField",
                                                      &KeyboardDialog::employeeNumberField,
                                                      {"employeeFieldList", "saveButton", "cancelButton"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
