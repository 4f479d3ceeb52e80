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

#include "rostermill/windows/BioStarCustomField.h"
#include "rostermill/windows/DatabaseConfiguration.h"
#include "tests/rostermill/windows/MainWindowFixture.h"
#include "tests/support/EventWaiting.h"

using rostermill_test::MainWindowFixture;
using testing_support::BoxKind;
using testing_support::ShownBox;
using testing_support::waitUntil;

namespace {

const char* kEmployees = "SELECT EMP_NO, NAME, EMPLOYMENT_DATE, DEPARTMENT FROM EMP ORDER BY EMP_NO";
const char* kCards = "SELECT BUTTON_NUMBER, BUTTON_HLDR FROM BUTTON ORDER BY BUTTON_NUMBER";
const char* kDepartments = "SELECT CODE, DESCRIPTION FROM DEPARTMENTS ORDER BY CODE";

// The lines a complete run adds to the memo when every row has an employee number, with
// the rows added or found there already.
std::vector<std::string> runLines(int rows, int employeesAdded, int departmentsAdded) {
    const auto n = [](int value) { return std::to_string(value); };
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

std::vector<std::string> memoLines(const rostermill::Tmain_frm& window) {
    std::vector<std::string> lines;
    for (const auto& line : window.Memo1->toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
}

class MainWindow : public MainWindowFixture {};

TEST_F(MainWindow, LooksAsDesigned) {
    storeConnectionString();
    auto& w = open();
    EXPECT_EQ(w.centralWidget()->size(), QSize(307, 220));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "fixed size";
    EXPECT_EQ(w.Label1->text().toStdString(), "Records to process = ?");
    EXPECT_EQ(w.Gauge1->maximum(), 100);
    EXPECT_EQ(w.Gauge1->value(), 0);
    EXPECT_FALSE(w.Gauge1->isTextVisible());
    EXPECT_EQ(w.SpeedButton1->text().toStdString(), "&Merge");
    EXPECT_EQ(w.SpeedButton2->text().toStdString(), "&Cancel");
    EXPECT_GE(w.SpeedButton3->x(), w.Panel1->width()) << "the picture holder lies beyond the panel";
    EXPECT_EQ(w.Setup1->title().toStdString(), "&Setup");
    std::vector<std::string> entries;
    for (auto* action : w.Setup1->actions()) entries.push_back(action->text().toStdString());
    EXPECT_EQ(entries, (std::vector<std::string>{"&Database", "De&partments", "&Employee Number Field"}));
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_EQ(w.ADOConnection1.connectionString(), bioStar->connectionString());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(boxes.shown().empty());
}

struct ModeCase {
    const char* name;
    std::vector<std::string> arguments;
    bool automatic;
};

// Test listings name the row, not its bytes.
void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.name; }

class MainWindowModes : public MainWindowFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MainWindowModes, FirstArgumentAloneSelectsAuto) {
    storeConnectionString();
    auto& w = open(GetParam().arguments);
    EXPECT_EQ(w.autoMode(), GetParam().automatic);
    EXPECT_EQ(w.Timer1->isActive(), GetParam().automatic);
    EXPECT_EQ(w.SpeedButton1->isEnabled(), !GetParam().automatic);
    w.Timer1->stop();
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowModes,
                         ::testing::Values(ModeCase{"NoArgument", {}, false}, ModeCase{"Upper", {"AUTO"}, true},
                                           ModeCase{"Lower", {"auto"}, true}, ModeCase{"Mixed", {"Auto"}, true},
                                           ModeCase{"Longer", {"AUTOMATIC"}, false},
                                           ModeCase{"SecondArgument", {"NOW", "AUTO"}, false},
                                           ModeCase{"Empty", {""}, false}, ModeCase{"FirstOfTwo", {"auto", "x"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, FirstStartWithoutConnectionStringAsksForItThenAutoRunsASecondLater) {
    makeHourwise();
    addUsers();
    builderAnswer = bioStar->connectionString();
    bool timerArmedWhileDialogOpen = true;
    std::string captionWhileDialogOpen;
    testing_support::whenShown<rostermill::TfrmDatabaseConfig>([&](rostermill::TfrmDatabaseConfig* dialog) {
        timerArmedWhileDialogOpen = window->Timer1->isActive();
        captionWhileDialogOpen = window->windowTitle().toStdString();
        dialog->Button1->click();
        dialog->BitBtn1->click();
    });
    auto& w = open({"AUTO"});
    EXPECT_FALSE(timerArmedWhileDialogOpen);
    EXPECT_NE(captionWhileDialogOpen, "BioStar MSSQL -> Hourwise Rerodidi");
    EXPECT_EQ(builderCalls, 1);
    EXPECT_EQ(common::readConnectionString(registryRoot), bioStar->connectionString());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_FALSE(w.SpeedButton1->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return closedCount > 0; })) << "the AUTO run did not close the window";
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front();
    EXPECT_EQ(sleeps, std::vector<int>{2000});
    EXPECT_EQ(memoLines(w), runLines(3, 3, 3));
    EXPECT_EQ(rows(kEmployees), (fixtures::HourwiseRows{{"123", "ANN LEE", "2026-03-14", "3"},
                                                        {"77", "CARL", "2026-03-14", "9"},
                                                        {"AB12", "BOB", "2026-03-14", "7"}}));
}

TEST_F(MainWindow, NoArgumentNeverRunsByItself) {
    storeConnectionString();
    makeHourwise();
    addUsers();
    auto& w = open();
    waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(w.SpeedButton1->isEnabled());
    EXPECT_EQ(w.Label1->text().toStdString(), "Records to process = ?");
    EXPECT_EQ(rows(kEmployees).size(), 0u);
}

TEST_F(MainWindow, MergeByHandImportsAndEndsWithTheSummary) {
    storeConnectionString();
    makeHourwise();
    addUsers();
    platform::IniFile(iniPath()).writeString("Departments", "Department names", "3,Sales,9,Stores,");
    auto& w = open();
    w.SpeedButton1->click();
    EXPECT_EQ(boxes.shown(), (std::vector<ShownBox>{{BoxKind::Information, "Finished\rImported : 2"}}));
    EXPECT_EQ(w.Label1->text().toStdString(), "Records to process = 2");
    EXPECT_EQ(w.Gauge1->maximum(), 2);
    EXPECT_EQ(w.Gauge1->value(), 2);
    EXPECT_EQ(w.SpeedButton2->text().toStdString(), "&Close");
    EXPECT_TRUE(w.SpeedButton1->isEnabled());
    EXPECT_TRUE(w.DEPARTMENTS1->isEnabled());
    EXPECT_EQ(memoLines(w), runLines(2, 2, 2));
    EXPECT_FALSE(w.ADOConnection1.isOpen());
    EXPECT_FALSE(w.Database2.Connected());
    EXPECT_EQ(sleeps, std::vector<int>{2000});
    EXPECT_EQ(rows(kCards), (fixtures::HourwiseRows{{"00000077", "77"}, {"00000123", "123"}}));
    EXPECT_EQ(rows(kDepartments), (fixtures::HourwiseRows{{"3", "SALES"}, {"9", "STORES"}}));
    EXPECT_EQ(closedCount, 0) << "an interactive run leaves the program open";

    w.SpeedButton1->click();  // a second run adds its lines below and inserts nothing new
    auto twice = runLines(2, 2, 2);
    for (const auto& line : runLines(2, 0, 0)) twice.push_back(line);
    EXPECT_EQ(memoLines(w), twice);
    EXPECT_EQ(rows(kEmployees).size(), 2u);

    w.SpeedButton2->click();
    EXPECT_EQ(closedCount, 1) << "&Close ends the program";
}

// A merge that finds nobody shows an empty bar, not a busy one (Qt draws a range of 0..0
// as a busy bar).
TEST_F(MainWindow, AMergeThatFindsNobodyLeavesAnEmptyBar) {
    storeConnectionString();
    makeHourwise();
    auto& w = open();
    w.SpeedButton1->click();
    EXPECT_EQ(w.Label1->text().toStdString(), "Records to process = 0");
    EXPECT_LT(w.Gauge1->minimum(), w.Gauge1->maximum());
    EXPECT_EQ(w.Gauge1->value(), w.Gauge1->minimum());
}

TEST_F(MainWindow, CancelBetweenRunsEndsTheProgram) {
    storeConnectionString();
    auto& w = open();
    w.SpeedButton2->click();
    EXPECT_EQ(closedCount, 1);
    EXPECT_FALSE(w.isVisible());
}

struct ControlsDuringRun {
    bool merge = true, database = true, departments = true, field = false, visible = false;
};

class MainWindowCancel : public MainWindowFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Presses Cancel at the run's first event pump and notes the controls at that moment.
    ControlsDuringRun pressCancelDuringRun(rostermill::Tmain_frm& w) {
        ControlsDuringRun seen;
        QTimer::singleShot(0, &w, [&] {
            seen = {w.SpeedButton1->isEnabled(), w.DatabaseSetup1->isEnabled(), w.DEPARTMENTS1->isEnabled(),
                    w.EmployeeNumberField1->isEnabled(), w.isVisible()};
            w.SpeedButton2->click();
        });
        w.SpeedButton1->click();
        return seen;
    }
};

TEST_P(MainWindowCancel, CancelDuringARunAsksAtTheNextRowAndKeepsTheProgramOpen) {
    const bool answerYes = GetParam();
    storeConnectionString();
    makeHourwise();
    addUsers();
    auto& w = open();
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
    EXPECT_EQ(boxes.shown().front(), (ShownBox{BoxKind::Question, "Cancel Import ?"}));
    EXPECT_TRUE(w.SpeedButton1->isEnabled()) << "Merge is back once the run has returned";
    EXPECT_TRUE(w.DatabaseSetup1->isEnabled());
    if (answerYes) {
        EXPECT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(w.Memo1->toPlainText().toStdString(), "");
        EXPECT_EQ(w.Gauge1->value(), 1) << "the bar stays where it was";
        EXPECT_TRUE(w.ADOConnection1.isOpen()) << "a cancelled run leaves its connections open";
        EXPECT_EQ(w.SpeedButton2->text().toStdString(), "&Cancel");
        // The request was answered: the next Merge runs to its end without asking again.
        EXPECT_FALSE(w.state().cancelRequested);
        w.SpeedButton1->click();
        EXPECT_EQ(boxes.shown().back(), (ShownBox{BoxKind::Information, "Finished\rImported : 3"}));
        EXPECT_EQ(boxes.texts(BoxKind::Question).size(), 1u);
    } else {
        EXPECT_EQ(boxes.shown().back(), (ShownBox{BoxKind::Information, "Finished\rImported : 3"}));
        EXPECT_EQ(rows(kEmployees).size(), 3u);
        EXPECT_FALSE(w.state().cancelRequested) << "No clears the request";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowCancel, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

TEST_F(MainWindow, AutoRunThatFailsLeavesTheProgramOpenWithMergeDisabled) {
    storeConnectionString();  // no attendance database: the run stops at opening it
    auto& w = open({"AUTO"});
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown().empty(); }, 5000));
    EXPECT_EQ(boxes.shown().front().kind, BoxKind::Error);
    EXPECT_EQ(boxes.shown().front().text.rfind("Error opening database [", 0), 0u) << boxes.shown().front().text;
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(closedCount, 0);
    EXPECT_FALSE(w.SpeedButton1->isEnabled());
    EXPECT_TRUE(w.DEPARTMENTS1->isEnabled());
    std::filesystem::remove(rostermill::importLockPath(w.Database2.paramValue("SERVER NAME")));
}

TEST_F(MainWindow, ErrorBoxesNeverShowAPasswordADriverRepeats) {
    storeConnectionString();
    auto& w = open();
    w.showError("Error opening database [login failed for DSN=x;UID=sa;PWD=Secret7;]");
    ASSERT_EQ(boxes.texts(BoxKind::Error).size(), 1u);
    const auto shown = boxes.texts(BoxKind::Error).front();
    EXPECT_EQ(shown.find("Secret7"), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("Error opening database [login failed for DSN=x;UID=sa;PWD=", 0), 0u) << shown;
}

TEST_F(MainWindow, DatabaseEntryOpensTheSetupDialogOnTheWindowsConnection) {
    storeConnectionString();
    auto& w = open();
    builderAnswer = "Driver=SQLite3;Database=/elsewhere.db;";
    testing_support::whenShown<rostermill::TfrmDatabaseConfig>([&](rostermill::TfrmDatabaseConfig* dialog) {
        EXPECT_EQ(dialog->edConnectionString->text().toStdString(), bioStar->connectionString());
        dialog->Button1->click();
        dialog->BitBtn2->click();
    });
    w.DatabaseSetup1->trigger();
    EXPECT_EQ(w.ADOConnection1.connectionString(), "Driver=SQLite3;Database=/elsewhere.db;");
    EXPECT_EQ(common::readConnectionString(registryRoot), bioStar->connectionString()) << "cancelled: not stored";
}

TEST_F(MainWindow, EmployeeNumberFieldEntryOpensModelessDialogs) {
    storeConnectionString();
    auto& w = open();
    w.EmployeeNumberField1->trigger();
    w.EmployeeNumberField1->trigger();
    const auto dialogs = w.findChildren<rostermill::TfrmCustomFieldSelection*>();
    ASSERT_EQ(dialogs.size(), 2);
    for (auto* dialog : dialogs) {
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isModal());
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the main window stays usable";
    dialogs.front()->SpeedButton2->click();
}

}  // namespace
