// Clockferry from the keyboard: the menu bar with F10, Alt and Alt with a letter; every
// dialog starting in its first field, and every button showing when it has the focus.
#include "clockferry/windows/EventCodesDialog.h"
#include "clockferry/windows/MainWindow.h"
#include "clockferry/windows/ReaderSetupDialog.h"
#include "clockferry/windows/SystemSetupDialog.h"

#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/ReaderTable.h"
#include "common/BioStarConnectionString.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcQuery.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/support/EventWaiting.h"
#include "tests/support/OnScreen.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"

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

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using clockferry::MainWindow;

// Common ground for the keyboard tests: a temporary program folder, a BioStar database with one
// event kind, and scripted message boxes in place of real ones. The connection string is stored
// under hklm and the same path is handed over as the registry root, so a window built from this
// environment finds a database to work with.
class Keyboard : public ::testing::Test {
public:
    Keyboard() : biostar(dir.file("BioStar.db")), connection(biostar.connectionString()), query(connection) {
        std::filesystem::create_directories(dir.file("hklm"));
        common::writeConnectionString(dir.file("hklm"), biostar.connectionString());
        biostar.addEventKind(43, "Identify success");
        environment.programFolder = dir.path();
        environment.settingsPath = dir.file("Clockferry.INI");
        environment.registryRoot = dir.file("hklm");
        environment.boxes = &boxes;
    }
    // Modal dialogs are application-wide, so one left open by a failed check would take the
    // keyboard from the next test. They are closed here, before the members they may rely on are
    // destroyed.
    ~Keyboard() override {
        while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }

    // The window has to be activated and not just shown, because press() sends keys to whatever
    // has the focus. The reference stays good until the fixture goes or this is called again,
    // which replaces the window.
    MainWindow& openMainWindow() {
        window = std::make_unique<MainWindow>(environment);
        EXPECT_TRUE(testing_support::activate(window.get()));
        return *window;
    }
    // A key pressed as the user presses it: it goes to whatever has the keyboard.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The order matters: an open popup menu takes the keyboard in Qt even though focusWidget()
        // can still name a widget behind it. The active window is the last resort, for when no
        // child has the focus.
        QWidget* target = QApplication::activePopupWidget();
        if (!target) target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        // A fatal check in a helper returns from the helper only; the test that called press()
        // goes on after the failure.
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    // Declaration order counts here. The directory comes first because the database file is made
    // inside it, the query comes after the connection it is built on, and the window comes last so
    // that it is destroyed while the environment and the boxes still exist.
    testing_support::TempDir dir;
    fixtures::BioStarFixture biostar;
    platform::OdbcConnection connection;
    platform::OdbcQuery query;
    testing_support::ScriptedMessageBoxes boxes;
    clockferry::ClockferryEnvironment environment;
    clockferry::ClockferryState state;
    clockferry::ReaderTable readers;
    std::unique_ptr<MainWindow> window;
};

TEST_F(Keyboard, MenuItemsHaveMnemonicsThatAreNoneOfTheButtons) {
    auto& form = openMainWindow();
    std::vector<std::string> titles;
    for (QAction* action : form.menuBar()->actions()) titles.push_back(action->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"&Quit", "&Setup", "&Merge employees"}));
    std::vector<std::string> items;
    for (QAction* action : form.setupMenu->actions()) items.push_back(action->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"&Reader setup", "&Event Codes", "&System setup"}));
    EXPECT_EQ(form.trayShowAction->text(), "&Show");
    EXPECT_EQ(form.trayQuitAction->text(), "&Quit");
    for (QAction* action : form.menuBar()->actions()) {
        // The mnemonic is the character after the ampersand, compared in lower case: "&Setup"
        // gives s. In a text without an ampersand indexOf() returns -1, so the first character is
        // compared instead.
        const QChar letter = action->text().at(action->text().indexOf('&') + 1).toLower();
        for (QToolButton* button : {form.convertButton, form.cancelButton})
            EXPECT_NE(button->text().at(button->text().indexOf('&') + 1).toLower(), letter);
    }
}

// F10 and Alt alone light the menu bar's first item; arrows, Enter and a letter go on from
// there as a user's would.
struct MenuKeyCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int key;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const MenuKeyCase& row, std::ostream* out) { *out << row.name; }

class KeyboardMenu : public Keyboard, public ::testing::WithParamInterface<MenuKeyCase> {};

// Each key press starts from the state the one before it left: the bar lit at Quit, Right to
// Setup, Down to open its menu, then R for the entry.
TEST_P(KeyboardMenu, PutsTheMenuBarUnderTheKeyboard) {
    auto& form = openMainWindow();
    const QRect firstTitle = form.menuBar()->actionGeometry(form.quitAction);
    // Taken before the key is pressed, so that the same rectangle can be compared afterwards. This
    // proves the highlight is drawn, which activeAction() alone does not.
    const QImage unlit = form.menuBar()->grab(firstTitle).toImage();
    press(GetParam().key);
    EXPECT_EQ(form.menuBar()->activeAction(), form.quitAction);
    EXPECT_NE(form.menuBar()->grab(firstTitle).toImage(), unlit) << "the first title is lit";
    EXPECT_TRUE(form.menuBar()->hasFocus());
    press(Qt::Key_Right);
    EXPECT_EQ(form.menuBar()->activeAction(), form.setupMenu->menuAction());
    press(Qt::Key_Down);
    // Fatal, because with no menu open the R below would go to some other widget.
    ASSERT_EQ(QApplication::activePopupWidget(), form.setupMenu);
    bool readerSetupShown = false;
    // Set up before R is pressed, since the dialog can come up inside that key press. Closing it
    // from the callback lets a modal dialog return.
    testing_support::whenShown<clockferry::ReaderSetupDialog>([&](clockferry::ReaderSetupDialog* dialog) {
        readerSetupShown = true;
        dialog->closeClicked();
    });
    // Inside an open menu the bare letter picks "&Reader setup"; Alt is not needed.
    press(Qt::Key_R);
    EXPECT_TRUE(testing_support::waitUntil([&] { return readerSetupShown; }));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardMenu,
                         ::testing::Values(MenuKeyCase{"F10", Qt::Key_F10}, MenuKeyCase{"Alt", Qt::Key_Alt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keyboard, AltAndALetterOpensThatMenu) {
    auto& form = openMainWindow();
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), form.setupMenu);
    // The popup is application-wide state, so it is closed before the test ends.
    press(Qt::Key_Escape);
}

TEST_F(Keyboard, TheMainWindowsButtonsShowFocus) {
    auto& form = openMainWindow();
    for (QAbstractButton* button : std::vector<QAbstractButton*>{form.convertButton, form.cancelButton})
        EXPECT_TRUE(testing_support::showsFocus(button)) << button->objectName().toStdString();
}

// Each dialog: the keyboard starts in its first field, and every button it can reach shows
// when it has the focus.
struct DialogCase {
    const char* name;
    // Called in the test body with the running fixture, because the table of cases is built before
    // any fixture exists.
    std::function<std::unique_ptr<QDialog>(Keyboard&)> make;
    // The fields in the order Tab reaches them, the first one holding the focus at the start.
    std::vector<std::string> tabOrder;
};

void PrintTo(const DialogCase& row, std::ostream* out) { *out << row.name; }

// The factories are static so that the case table can name them without an object; each takes what
// its dialog needs from the fixture passed in.
class KeyboardDialog : public Keyboard, public ::testing::WithParamInterface<DialogCase> {
public:
    static std::unique_ptr<QDialog> systemSetup(Keyboard& test) {
        return std::make_unique<clockferry::SystemSetupDialog>(nullptr, test.environment, test.state, test.connection,
                                                               nullptr);
    }
    static std::unique_ptr<QDialog> readerSetup(Keyboard& test) {
        return std::make_unique<clockferry::ReaderSetupDialog>(nullptr, test.readers, test.environment.settingsPath,
                                                               test.boxes);
    }
    static std::unique_ptr<QDialog> eventCodes(Keyboard& test) {
        // This dialog works on a query handed to it, so the connection is opened and the statement
        // set before it is built. The fixture's one event kind gives the statement a row to
        // return.
        test.connection.open();
        test.query.clearSql();
        test.query.addLine("SELECT * FROM TB_EVENT_DATA ORDER BY nEventIdn");
        return std::make_unique<clockferry::EventCodesDialog>(nullptr, test.query, test.environment.settingsPath,
                                                              test.boxes);
    }
};

TEST_P(KeyboardDialog, StartsInTheFirstFieldTabsInOrderAndEveryButtonShowsFocus) {
    std::unique_ptr<QDialog> dialog = GetParam().make(*this);
    ASSERT_TRUE(testing_support::activate(dialog.get()));
    std::vector<std::string> expected = GetParam().tabOrder;
    // The list then has one name more than there are fields, and the step count passed below is
    // the number of fields. ReaderSetup has 5 fields: 6 names are expected after 5 steps, the last
    // being readerNumberBox again.
    expected.push_back(expected.front());  // and round again
    EXPECT_EQ(testing_support::tabOrder(dialog.get(), static_cast<int>(expected.size()) - 1), expected);
    const auto buttons = testing_support::focusableButtons(dialog.get());
    // Without this, a dialog in which no button could be reached would pass the loop below
    // unchecked.
    EXPECT_FALSE(buttons.empty());
    for (QAbstractButton* button : buttons)
        EXPECT_TRUE(testing_support::showsFocus(button)) << button->objectName().toStdString();
    dialog->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, KeyboardDialog,
    ::testing::Values(DialogCase{"SystemSetup",
                                 &KeyboardDialog::systemSetup,
                                 {"connectionStringEdit", "buildConnectionStringButton", "employeeFieldList",
                                  "cardPrefixEdit", "delaySpin", "runPunchLoaderCheck", "punchLoaderPathEdit",
                                  "punchLoaderBrowseButton", "runMinimizedCheck", "userNameEdit", "passwordEdit",
                                  "saveButton", "cancelButton"}},
                      DialogCase{"ReaderSetup",
                                 &KeyboardDialog::readerSetup,
                                 {"readerNumberBox", "directionList", "saveButton", "deleteButton", "closeButton"}},
                      DialogCase{"EventCodes",
                                 &KeyboardDialog::eventCodes,
                                 {"eventKindList", "selectAllButton", "clearAllButton", "saveButton", "closeButton"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
