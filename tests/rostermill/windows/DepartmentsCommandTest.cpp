// The "Departments" menu command: BioStar's departments and the stored choice into the
// dialog, the dialog's Save or Cancel back into the settings file.
#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "rostermill/windows/DepartmentSelectionDialog.h"
#include "tests/rostermill/windows/MainWindowFixture.h"
#include "tests/support/EventWaiting.h"

using rostermill::DepartmentSelectionDialog;
using rostermill_test::MainWindowFixture;

namespace {

// Runs the menu command against a BioStar database and a settings file prepared by each test, then
// checks what the dialog showed and what was stored. The usual order is to store the connection
// string and the old choice, open the window, and call choose, which triggers the action and
// answers the dialog from a callback. Results are read from three places: the lists noted when the
// dialog appeared, the settings file, and the window's own state, which has to agree with the file
// after a Save.
std::vector<std::string> texts(const QListWidget* list) {
    std::vector<std::string> result;
    for (int i = 0; i < list->count(); ++i) result.push_back(list->item(i)->text().toStdString());
    return result;
}

// The two lists as they stood when the dialog appeared, copied because the dialog's widgets are
// not available once the command has ended.
struct SeenLists {
    std::vector<std::string> available;
    std::vector<std::string> chosen;
};

class DepartmentsCommand : public MainWindowFixture {
protected:
    void storeChoice(const std::string& text) {
        platform::IniFile(iniPath()).writeString("Departments", "Department names", text);
    }
    // Runs the command; the dialog, once shown, is noted and closed with Save or Cancel.
    SeenLists choose(bool save, const std::function<void(DepartmentSelectionDialog*)>& act = {}) {
        SeenLists seen;
        // Registered before the trigger, because the command does not return until the dialog is
        // closed; a callback set afterwards would come too late to close it.
        testing_support::whenShown<DepartmentSelectionDialog>([&](DepartmentSelectionDialog* dialog) {
            // Noted before act runs, so the returned lists show what the command loaded and not
            // what the test then changed.
            seen = {texts(dialog->availableList), texts(dialog->chosenList)};
            if (act) act(dialog);
            (save ? dialog->saveButton : dialog->cancelButton)->click();
        });
        window->departmentsAction->trigger();
        return seen;
    }
};

TEST_F(DepartmentsCommand, NoStoredChoiceOffersEveryDepartmentAndWritesTheKey) {
    storeConnectionString();
    open();
    const auto seen = choose(false);
    EXPECT_EQ(seen.available, (std::vector<std::string>{"Sales", "Stores", "Workshop"}));
    EXPECT_TRUE(seen.chosen.empty());
    EXPECT_EQ(storedDepartments(), "") << "the key exists after the command, even on Cancel";
    EXPECT_FALSE(window->bioStarConnection.isOpen()) << "closed at the command's end";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DepartmentsCommand, RenamedAndDeletedDepartmentsDroppedOnSave) {
    storeConnectionString();
    storeChoice("7,Workshop,3,Sales,12,Gone,9,Stores,9,Stores,");
    // Code 7 still exists but its name no longer equals the stored one. The stored entry is
    // dropped and the department is offered under its new name, so a match needs both code and
    // name.
    bioStar->execute("UPDATE TB_USER_DEPT SET sName = 'Workshop North' WHERE nDepartmentIdn = 7");
    open();
    const auto seen = choose(true);
    EXPECT_EQ(seen.available, std::vector<std::string>{"Workshop North"});
    EXPECT_EQ(seen.chosen, (std::vector<std::string>{"Sales", "Stores"})) << "stored twice, shown once";
    EXPECT_EQ(storedDepartments(), "3,Sales,9,Stores,");
    // The window's copy has to change along with the file.
    EXPECT_EQ(window->state().departmentList, "3,Sales,9,Stores,");
}

TEST_F(DepartmentsCommand, CancelKeepsTheStoredList) {
    storeConnectionString();
    storeChoice("7,Workshop,12,Gone,");
    open();
    const auto seen = choose(false, [](DepartmentSelectionDialog* dialog) { dialog->includeAllButton->click(); });
    EXPECT_EQ(seen.chosen, std::vector<std::string>{"Workshop"});
    // Department 12 no longer exists and could not be shown, yet its entry survives, because
    // Cancel does not rebuild the text from the lists.
    EXPECT_EQ(storedDepartments(), "7,Workshop,12,Gone,");
}

TEST_F(DepartmentsCommand, SaveStoresAlphabeticalOrderAndAnEmptyChoiceAsEmptyText) {
    storeConnectionString();
    storeChoice("9,Stores,3,Sales,");
    open();
    choose(true);
    EXPECT_EQ(storedDepartments(), "3,Sales,9,Stores,");
    choose(true, [](DepartmentSelectionDialog* dialog) {
        // The slots are called directly, since both Exclude buttons are disabled when the dialog
        // opens and click() does nothing on a disabled button.
        dialog->excludeClicked();
        dialog->excludeAllClicked();
    });
    EXPECT_EQ(storedDepartments(), "");
}

TEST_F(DepartmentsCommand, TwoDepartmentsOfOneNameKeepTheirCodes) {
    bioStar->addDepartment(11, "Stores");
    storeConnectionString();
    storeChoice("11,Stores,");
    open();
    const auto seen = choose(true, [](DepartmentSelectionDialog* dialog) {
        // Code 11 is already chosen, so the Stores left at row 1 is code 9.
        dialog->availableList->item(1)->setSelected(true);  // Sales, Stores(9), Workshop: the other Stores
        dialog->includeButton->click();
    });
    EXPECT_EQ(seen.available, (std::vector<std::string>{"Sales", "Stores", "Workshop"}));
    EXPECT_EQ(seen.chosen, std::vector<std::string>{"Stores"});
    const auto stored = storedDepartments();
    // Equal names leave the order of the two entries open, so either is accepted; what matters is
    // that both codes are stored.
    EXPECT_TRUE(stored == "11,Stores,9,Stores," || stored == "9,Stores,11,Stores,") << stored;
}

TEST_F(DepartmentsCommand, MoreThanATableOfDepartmentsOffersTheFirstThousand) {
    // Adds codes 100 to 1104, which is 1005 rows, to the three departments already there: 1008 in
    // all, eight more than the dialog takes.
    bioStar->execute(
        "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 1104) "
        "INSERT INTO TB_USER_DEPT (nDepartmentIdn, sName) SELECT i, printf('D%04d', i) FROM n");
    storeConnectionString();
    open();
    const auto seen = choose(false);
    EXPECT_EQ(seen.available.size(), 1000u);
    EXPECT_EQ(seen.available.front(), "D0100");
}

TEST_F(DepartmentsCommand, AnAutoStartFallingDueWhileTheDialogIsOpenWaitsForIt) {
    storeConnectionString();
    makeHourwise();
    addUsers();
    open({"AUTO"});
    // Starts as true, so the check below fails if the callback never gets as far as measuring.
    bool ranWhileOpen = true;
    int ticks = 0;
    // Connected after the window's own handler, so a counted tick has been handled.
    QObject::connect(window->startDelayTimer, &QTimer::timeout, [&] { ++ticks; });
    choose(false, [&](DepartmentSelectionDialog*) {
        // A failed ASSERT leaves just this lambda; choose still clicks Cancel afterwards, so the
        // command ends and the test does not hang.
        ASSERT_TRUE(testing_support::waitUntil([&] { return ticks >= 1; })) << "the start timer never ticked";
        // Either sign counts as a run: one in progress now, or one that has already written to the
        // log.
        ranWhileOpen = window->runInProgress() || !window->logMemo->toPlainText().isEmpty();
    });
    EXPECT_FALSE(ranWhileOpen);
    EXPECT_TRUE(testing_support::waitUntil([&] { return closedCount > 0; }))
        << "the run starts once the dialog is closed";
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP"), (fixtures::HourwiseRows{{"3"}}));
}

TEST_F(DepartmentsCommand, BioStarThatCannotBeOpenedShowsTheErrorAndNoDialog) {
    ASSERT_TRUE(common::writeConnectionString(registryRoot, "Driver=NoSuchDriver;Database=x;"));
    open();
    window->departmentsAction->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().kind, testing_support::BoxKind::Error);
    // rfind from position 0 can match at the very start alone, so this is a prefix test. The text
    // between the brackets comes from the driver layer and is left open.
    EXPECT_EQ(boxes.shown().front().text.rfind("Error opening database [", 0), 0u) << boxes.shown().front().text;
    EXPECT_EQ(boxes.shown().front().text.back(), ']');
    // The command writes the key even on Cancel, but a failed opening ends it before that, so no
    // settings file appears.
    EXPECT_FALSE(testing_support::fileExists(iniPath()));
}

TEST_F(DepartmentsCommand, SavingWithoutAChangeKeepsTheBytesOfANameThatIsNotUtf8) {
    bioStar->addDepartment(21, "Caf\xE9");  // a Windows-1252 name
    storeConnectionString();
    storeChoice("21,Caf\xE9,");
    open();
    const auto seen = choose(true);
    EXPECT_EQ(seen.chosen, std::vector<std::string>{"Caf\xC3\xA9"}) << "shown through the code page";
    // The dialog showed é as the two UTF-8 bytes C3 A9, while the file keeps the single byte E9:
    // what is stored is the department's own bytes, not the displayed text.
    EXPECT_EQ(storedDepartments(), "21,Caf\xE9,");
}

// The settings file cannot be written when Save is pressed (a folder stands at its path,
// which root cannot write either): the failure is shown and the dialog stays open with the
// user's choice, which a second Save stores once the file can be written.
TEST_F(DepartmentsCommand, ASaveThatCannotWriteIsShownAndKeepsTheDialogOpen) {
    storeConnectionString();
    storeChoice("9,Stores,");
    open();
    bool stayedOpen = false;
    std::vector<std::string> chosenAfterFailure;
    // The callback makes the first, failing Save itself; the click that choose adds afterwards is
    // the second one.
    choose(true, [&](DepartmentSelectionDialog* dialog) {
        dialog->includeAllButton->click();
        std::filesystem::remove(iniPath());
        std::filesystem::create_directory(iniPath());
        dialog->saveButton->click();
        stayedOpen = dialog->isVisible();
        chosenAfterFailure = texts(dialog->chosenList);
        // Clears the path again, so that the second Save can create the file.
        std::filesystem::remove(iniPath());
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(chosenAfterFailure, (std::vector<std::string>{"Sales", "Stores", "Workshop"}));
    // Exactly one error: the second Save adds none.
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    EXPECT_NE(boxes.texts(testing_support::BoxKind::Error).front().find(iniPath()), std::string::npos);
    // Ordered by name, so code 7 comes last.
    EXPECT_EQ(storedDepartments(), "3,Sales,9,Stores,7,Workshop,");
    EXPECT_EQ(window->state().departmentList, "3,Sales,9,Stores,7,Workshop,");
}

}  // namespace
