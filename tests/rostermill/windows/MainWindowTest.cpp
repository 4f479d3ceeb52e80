// Rostermill's main window: its layout, the run modes, the setup dialog at a first start,
// runs by hand and unattended into a real attendance database, and Cancel during a run.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "rostermill/run/ProgramInfo.h"
#include "rostermill/windows/DatabaseSetupDialog.h"
#include "rostermill/windows/EmployeeNumberFieldDialog.h"
#include "tests/rostermill/windows/MainWindowFixture.h"
#include "tests/support/EventWaiting.h"

using rostermill_test::MainWindowFixture;
using testing_support::BoxKind;
using testing_support::ShownBox;
using testing_support::waitUntil;

namespace {

// EMP_NO sorts as text, not as a number: "123" comes before "77", and "AB12" comes last.
const char* kEmployees = "SELECT EMP_NO, NAME, EMPLOYMENT_DATE, DEPARTMENT FROM EMP ORDER BY EMP_NO";
const char* kCards = "SELECT BUTTON_NUMBER, BUTTON_HLDR FROM BUTTON ORDER BY BUTTON_NUMBER";
const char* kDepartments = "SELECT CODE, DESCRIPTION FROM DEPARTMENTS ORDER BY CODE";

// The lines a complete run adds to the memo when every row has an employee number, with
// the rows added or found there already.
std::vector<std::string> runLines(int rows, int employeesAdded, int departmentsAdded) {
    const auto n = [](int value) { return std::to_string(value); };
    // The leading empty string is the blank line that starts a run's block. Cards follow
    // employeesAdded, because each new employee brings one card. The "already there" lines count
    // rows, so runLines(2, 0, 0) gives 2 - 0 = 2 for employees, cards and departments alike.
    return {"",
            "Finished",
            "Imported : " + n(rows),
            "Rows read : " + n(rows),
            "Employees added : " + n(employeesAdded),
            "Employees already there : " + n(rows - employeesAdded),
            "Cards added : " + n(employeesAdded),
            "Cards already there : " + n(rows - employeesAdded),
            "Departments added : " + n(departmentsAdded),
            "Departments already there : " + n(rows - departmentsAdded),
            "Users without an employee number : 0"};
}

std::vector<std::string> memoLines(const rostermill::MainWindow& window) {
    std::vector<std::string> lines;
    // split keeps empty parts, so blank lines survive as empty strings, and an empty memo gives
    // one empty string rather than an empty list.
    for (const auto& line : window.logMemo->toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
}

class MainWindowTest : public MainWindowFixture {};

TEST_F(MainWindowTest, LooksAsDesigned) {
    storeConnectionString();
    auto& w = open();
    EXPECT_EQ(w.centralWidget()->size(), QSize(307, 220));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "fixed size";
    EXPECT_EQ(w.recordsLabel->text().toStdString(), "Records to process = ?");
    EXPECT_EQ(w.progressBar->maximum(), 100);
    EXPECT_EQ(w.progressBar->value(), 0);
    EXPECT_FALSE(w.progressBar->isTextVisible());
    EXPECT_EQ(w.mergeButton->text().toStdString(), "&Merge");
    EXPECT_EQ(w.cancelButton->text().toStdString(), "&Cancel");
    EXPECT_GE(w.closeGlyphHolder->x(), w.buttonPanel->width()) << "the picture holder lies beyond the panel";
    EXPECT_EQ(w.setupMenu->title().toStdString(), "&Setup");
    std::vector<std::string> entries;
    for (auto* action : w.setupMenu->actions()) entries.push_back(action->text().toStdString());
    EXPECT_EQ(entries, (std::vector<std::string>{"&Database", "De&partments", "&Employee Number Field"}));
    // The delay is set in this mode too, although without AUTO the timer is not started.
    EXPECT_EQ(w.startDelayTimer->interval(), 1000);
    // By the time open returns, the string stored in the registry has reached the window's
    // connection.
    EXPECT_EQ(w.bioStarConnection.connectionString(), bioStar->connectionString());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(boxes.shown().empty());
}

struct ModeCase {
    const char* name;
    std::vector<std::string> arguments;
    // The one expected value drives three checks: the mode, the armed timer and, inverted, the
    // Merge button.
    bool automatic;
};

// Test listings name the row, not its bytes.
void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.name; }

// Derives from the fixture directly, because a suite run with TEST_P needs the parameter interface
// that MainWindowTest does not have.
class MainWindowModes : public MainWindowFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MainWindowModes, FirstArgumentAloneSelectsAuto) {
    storeConnectionString();
    auto& w = open(GetParam().arguments);
    EXPECT_EQ(w.autoMode(), GetParam().automatic);
    EXPECT_EQ(w.startDelayTimer->isActive(), GetParam().automatic);
    EXPECT_EQ(w.mergeButton->isEnabled(), !GetParam().automatic);
    // Stops the armed timer so that no run starts after the checks; this test makes no attendance
    // database for one to open.
    w.startDelayTimer->stop();
}

// The rows pin down the rule: the whole first argument must be "auto" in whatever case.
// "AUTOMATIC" is too long, and "AUTO" in second place does not count.
INSTANTIATE_TEST_SUITE_P(Cases, MainWindowModes,
                         ::testing::Values(ModeCase{"NoArgument", {}, false}, ModeCase{"Upper", {"AUTO"}, true},
                                           ModeCase{"Lower", {"auto"}, true}, ModeCase{"Mixed", {"Auto"}, true},
                                           ModeCase{"Longer", {"AUTOMATIC"}, false},
                                           ModeCase{"SecondArgument", {"NOW", "AUTO"}, false},
                                           ModeCase{"Empty", {""}, false}, ModeCase{"FirstOfTwo", {"auto", "x"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, FirstStartWithoutConnectionStringAsksForItThenAutoRunsASecondLater) {
    makeHourwise();
    addUsers();
    builderAnswer = bioStar->connectionString();
    // Starts as true, the wrong answer, so the test fails if the dialog never appears and the
    // handler below never runs.
    bool timerArmedWhileDialogOpen = true;
    std::string captionWhileDialogOpen;
    // Registered before open, because the dialog comes up during the first showing, before open
    // returns. For the same reason the handler uses the fixture's window member: the reference w
    // is not bound yet.
    testing_support::whenShown<rostermill::DatabaseSetupDialog>([&](rostermill::DatabaseSetupDialog* dialog) {
        timerArmedWhileDialogOpen = window->startDelayTimer->isActive();
        captionWhileDialogOpen = window->windowTitle().toStdString();
        dialog->buildConnectionStringButton->click();
        dialog->saveButton->click();
    });
    auto& w = open({"AUTO"});
    EXPECT_FALSE(timerArmedWhileDialogOpen);
    // The final caption is set after the dialog has closed, which is why open can wait for it as
    // the sign that the first showing is done.
    EXPECT_NE(captionWhileDialogOpen, "BioStar MSSQL -> Hourwise Rerodidi");
    EXPECT_EQ(builderCalls, 1);
    EXPECT_EQ(common::readConnectionString(registryRoot), bioStar->connectionString());
    // The timer is armed once the dialog is gone, so the second's delay does not run out while the
    // user is still typing.
    EXPECT_TRUE(w.startDelayTimer->isActive());
    EXPECT_FALSE(w.mergeButton->isEnabled());

    // Waiting keeps the event loop turning, which the start timer needs in order to fire. The run
    // closes the window itself when it succeeds.
    ASSERT_TRUE(waitUntil([&] { return closedCount > 0; })) << "the AUTO run did not close the window";
    EXPECT_FALSE(w.startDelayTimer->isActive());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front();
    // One pause of 2000 ms was asked for; the fixture records it instead of waiting.
    EXPECT_EQ(sleeps, std::vector<int>{2000});
    // No department choice is stored in this test, and all three departments are imported.
    EXPECT_EQ(memoLines(w), runLines(3, 3, 3));
    EXPECT_EQ(rows(kEmployees), (fixtures::HourwiseRows{{"123", "ANN LEE", "2026-03-14", "3"},
                                                        {"77", "CARL", "2026-03-14", "9"},
                                                        {"AB12", "BOB", "2026-03-14", "7"}}));
}

TEST_F(MainWindowTest, NoArgumentNeverRunsByItself) {
    storeConnectionString();
    makeHourwise();
    addUsers();
    auto& w = open();
    // Once the window is shown it has decided: nothing is armed to start a run.
    ASSERT_TRUE(waitUntil([&] { return w.windowTitle().toStdString() == rostermill::kMainCaption; }));
    EXPECT_FALSE(w.startDelayTimer->isActive());
    EXPECT_TRUE(w.mergeButton->isEnabled());
    EXPECT_EQ(w.recordsLabel->text().toStdString(), "Records to process = ?");
    // The database exists and has users waiting, so an empty table shows that no run took place,
    // not that one failed to find its data.
    EXPECT_EQ(rows(kEmployees).size(), 0u);
}

TEST_F(MainWindowTest, MergeByHandImportsAndEndsWithTheSummary) {
    storeConnectionString();
    makeHourwise();
    addUsers();
    // The choice is stored as number and name pairs, each ending in a comma. Departments 3 and 9
    // are chosen, so bob in 7 is left out and two of the three users are imported.
    platform::IniFile(iniPath()).writeString("Departments", "Department names", "3,Sales,9,Stores,");
    auto& w = open();
    // click() calls the handler directly and returns when the run is over, so the checks below
    // need no waiting.
    w.mergeButton->click();
    EXPECT_EQ(boxes.shown(), (std::vector<ShownBox>{{BoxKind::Information, "Finished\rImported : 2"}}));
    EXPECT_EQ(w.recordsLabel->text().toStdString(), "Records to process = 2");
    EXPECT_EQ(w.progressBar->maximum(), 2);
    EXPECT_EQ(w.progressBar->value(), 2);
    // After a finished run the same button reads "&Close", and pressing it ends the program, as
    // the last lines of this test show.
    EXPECT_EQ(w.cancelButton->text().toStdString(), "&Close");
    EXPECT_TRUE(w.mergeButton->isEnabled());
    EXPECT_TRUE(w.departmentsAction->isEnabled());
    EXPECT_EQ(memoLines(w), runLines(2, 2, 2));
    EXPECT_FALSE(w.bioStarConnection.isOpen());
    EXPECT_FALSE(w.attendanceDatabase.isOpen());
    EXPECT_EQ(sleeps, std::vector<int>{2000});
    // Card numbers are padded with zeros to eight digits, so 77 becomes 00000077 and sorts before
    // 00000123 as text.
    EXPECT_EQ(rows(kCards), (fixtures::HourwiseRows{{"00000077", "77"}, {"00000123", "123"}}));
    EXPECT_EQ(rows(kDepartments), (fixtures::HourwiseRows{{"3", "SALES"}, {"9", "STORES"}}));
    EXPECT_EQ(closedCount, 0) << "an interactive run leaves the program open";

    w.mergeButton->click();  // a second run adds its lines below and inserts nothing new
    // The memo is not cleared between runs. The second block expects nothing added and both rows
    // already there in every count.
    auto twice = runLines(2, 2, 2);
    for (const auto& line : runLines(2, 0, 0)) twice.push_back(line);
    EXPECT_EQ(memoLines(w), twice);
    EXPECT_EQ(rows(kEmployees).size(), 2u);

    w.cancelButton->click();
    EXPECT_EQ(closedCount, 1) << "&Close ends the program";
}

// A merge that finds nobody shows an empty bar, not a busy one (Qt draws a range of 0..0
// as a busy bar).
TEST_F(MainWindowTest, AMergeThatFindsNobodyLeavesAnEmptyBar) {
    // addUsers is left out on purpose: the databases open as usual, but the query finds no rows.
    storeConnectionString();
    makeHourwise();
    auto& w = open();
    w.mergeButton->click();
    EXPECT_EQ(w.recordsLabel->text().toStdString(), "Records to process = 0");
    // The exact maximum is left open; what matters is that the range is not empty and that the
    // value stands at its start.
    EXPECT_LT(w.progressBar->minimum(), w.progressBar->maximum());
    EXPECT_EQ(w.progressBar->value(), w.progressBar->minimum());
}

TEST_F(MainWindowTest, CancelBetweenRunsEndsTheProgram) {
    storeConnectionString();
    auto& w = open();
    // With no run in progress, Cancel closes the window at once.
    w.cancelButton->click();
    EXPECT_EQ(closedCount, 1);
    EXPECT_FALSE(w.isVisible());
}

struct ControlsDuringRun {
    // Each default is the opposite of what the test expects during a run, so the checks fail if
    // the moment among the rows is never caught.
    bool merge = true, database = true, departments = true, field = false, visible = false;
};

class MainWindowCancel : public MainWindowFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Presses Cancel at the run's first event pump among its rows (BioStar's answer may take
    // pumps of its own on a busy machine) and notes the controls at that moment.
    ControlsDuringRun pressCancelDuringRun(rostermill::MainWindow& w) {
        ControlsDuringRun seen;
        QTimer atTheRows;
        // An interval of 0 fires whenever the event loop is pumped, which lets this handler in
        // while the run holds the thread.
        atTheRows.setInterval(0);
        // The lambda refers to locals of this function. That holds because the click on Merge
        // below does not return until the run has ended, and the timer is destroyed on leaving.
        QObject::connect(&atTheRows, &QTimer::timeout, &w, [&] {
            const QString label = w.recordsLabel->text();
            // The label ends in "?" until the number of rows is known; until then the handler
            // returns and waits for the next pump.
            if (!label.startsWith("Records to process = ") || label.endsWith("?")) return;
            // Stopped before the click, so that later pumps in the same run cannot press Cancel
            // again.
            atTheRows.stop();
            seen = {w.mergeButton->isEnabled(), w.databaseSetupAction->isEnabled(), w.departmentsAction->isEnabled(),
                    w.employeeNumberFieldAction->isEnabled(), w.isVisible()};
            w.cancelButton->click();
        });
        atTheRows.start();
        w.mergeButton->click();
        return seen;
    }
};

TEST_P(MainWindowCancel, CancelDuringARunAsksAtTheNextRowAndKeepsTheProgramOpen) {
    const bool answerYes = GetParam();
    storeConnectionString();
    makeHourwise();
    addUsers();
    auto& w = open();
    // The answer must be queued before the run starts, because the question is asked and answered
    // inside the click on Merge.
    boxes.answerNext(answerYes);
    const auto seen = pressCancelDuringRun(w);
    EXPECT_FALSE(seen.merge);
    EXPECT_FALSE(seen.database);
    EXPECT_FALSE(seen.departments);
    EXPECT_TRUE(seen.field) << "the field dialog does not touch the connections";
    EXPECT_TRUE(seen.visible);

    EXPECT_EQ(closedCount, 0);
    EXPECT_TRUE(w.isVisible());
    ASSERT_FALSE(boxes.shown().empty());
    // The question is the first box in both cases; what follows it depends on the answer.
    EXPECT_EQ(boxes.shown().front(), (ShownBox{BoxKind::Question, "Cancel Import ?"}));
    EXPECT_TRUE(w.mergeButton->isEnabled()) << "Merge is back once the run has returned";
    EXPECT_TRUE(w.databaseSetupAction->isEnabled());
    if (answerYes) {
        EXPECT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(w.logMemo->toPlainText().toStdString(), "");
        // Cancel takes effect at a row boundary: of three rows, one had been counted when the run
        // stopped.
        EXPECT_EQ(w.progressBar->value(), 1) << "the bar stays where it was";
        EXPECT_TRUE(w.bioStarConnection.isOpen()) << "a cancelled run leaves its connections open";
        EXPECT_EQ(w.cancelButton->text().toStdString(), "&Cancel");
        // The request was answered: the next Merge runs to its end without asking again.
        EXPECT_FALSE(w.state().cancelRequested);
        w.mergeButton->click();
        // "Imported" counts the rows handled, including employees already there, so it is 3
        // whatever the cancelled run had inserted.
        EXPECT_EQ(boxes.shown().back(), (ShownBox{BoxKind::Information, "Finished\rImported : 3"}));
        // Still the one question from the cancelled run; the second run added none.
        EXPECT_EQ(boxes.texts(BoxKind::Question).size(), 1u);
    } else {
        // After No the same run goes on through all three rows and ends with its usual summary.
        EXPECT_EQ(boxes.shown().back(), (ShownBox{BoxKind::Information, "Finished\rImported : 3"}));
        EXPECT_EQ(rows(kEmployees).size(), 3u);
        EXPECT_FALSE(w.state().cancelRequested) << "No clears the request";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowCancel, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

TEST_F(MainWindowTest, AutoRunThatFailsLeavesTheProgramOpenWithMergeDisabled) {
    storeConnectionString();  // no attendance database: the run stops at opening it
    auto& w = open({"AUTO"});
    // The run starts a second after the window shows, so the wait has to cover that delay as well
    // as the failed opening.
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown().empty(); }, 5000));
    EXPECT_EQ(boxes.shown().front().kind, BoxKind::Error);
    // rfind with position 0 can match nowhere but at the start, so a result of 0 means the text
    // begins with this prefix. The rest depends on the driver and is shown if the check fails.
    EXPECT_EQ(boxes.shown().front().text.rfind("Error opening database [", 0), 0u) << boxes.shown().front().text;
    // The box came from inside the run's handler, which has returned with it: whatever the
    // end of the run decided has happened.
    EXPECT_FALSE(w.runInProgress());
    EXPECT_EQ(closedCount, 0);
    // Unlike a run by hand, a failed AUTO run does not give Merge back, though the departments
    // entry is enabled again.
    EXPECT_FALSE(w.mergeButton->isEnabled());
    EXPECT_TRUE(w.departmentsAction->isEnabled());
    // Whoever closes it then, the program ends with the status the run's line gave.
    EXPECT_EQ(w.exitStatus(), 4);
}

TEST_F(MainWindowTest, ErrorBoxesNeverShowAPasswordADriverRepeats) {
    storeConnectionString();
    auto& w = open();
    // Called directly with a made-up driver message, so the test needs no driver that really
    // repeats its connection string.
    w.showError("Error opening database [login failed for DSN=x;UID=sa;PWD=Secret7;]");
    ASSERT_EQ(boxes.texts(BoxKind::Error).size(), 1u);
    const auto shown = boxes.texts(BoxKind::Error).front();
    EXPECT_EQ(shown.find("Secret7"), std::string::npos) << shown;
    // Everything up to and including "PWD=" must remain, so the message stays useful; what stands
    // in place of the password is left open.
    EXPECT_EQ(shown.rfind("Error opening database [login failed for DSN=x;UID=sa;PWD=", 0), 0u) << shown;
}

TEST_F(MainWindowTest, DatabaseEntryOpensTheSetupDialogOnTheWindowsConnection) {
    storeConnectionString();
    auto& w = open();
    builderAnswer = "Driver=SQLite3;Database=/elsewhere.db;";
    // Registered before the menu entry is triggered, because the trigger does not return until the
    // dialog has closed.
    testing_support::whenShown<rostermill::DatabaseSetupDialog>([&](rostermill::DatabaseSetupDialog* dialog) {
        EXPECT_EQ(dialog->connectionStringEdit->text().toStdString(), bioStar->connectionString());
        dialog->buildConnectionStringButton->click();
        dialog->cancelButton->click();
    });
    w.databaseSetupAction->trigger();
    // A built string goes to the window's connection at once, and Cancel does not take it back;
    // what Cancel leaves out is storing it in the registry.
    EXPECT_EQ(w.bioStarConnection.connectionString(), "Driver=SQLite3;Database=/elsewhere.db;");
    EXPECT_EQ(common::readConnectionString(registryRoot), bioStar->connectionString()) << "cancelled: not stored";
}

TEST_F(MainWindowTest, EmployeeNumberFieldEntryOpensModelessDialogs) {
    storeConnectionString();
    auto& w = open();
    w.employeeNumberFieldAction->trigger();
    w.employeeNumberFieldAction->trigger();
    // The dialogs are found as children of the window, which therefore also owns them and deletes
    // any still open when it is destroyed.
    const auto dialogs = w.findChildren<rostermill::EmployeeNumberFieldDialog*>();
    // The entry opens a new dialog each time instead of raising the one already there, so two
    // triggers give two.
    ASSERT_EQ(dialogs.size(), 2);
    for (auto* dialog : dialogs) {
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isModal());
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the main window stays usable";
    dialogs.front()->cancelButton->click();
}

}  // namespace
