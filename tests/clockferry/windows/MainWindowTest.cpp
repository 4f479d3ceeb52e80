/*
 * Drives the main window through whole exports against a small BioStar database and checks what
 * the user and the disk get: captions, message boxes, the clock file and the stored Last ID. The
 * fixture prepares the folder, settings and database first, and the window is then built with the
 * arguments that choose its run mode. Some tests let the window's timers do the work and wait for
 * the result; others stop the timers and call the handlers directly, so that timing plays no part.
 * Answers to questions and callbacks for dialogs have to be in place before the call that brings
 * them up, because that call may not return until they are dealt with.
 */
#include "clockferry/windows/MainWindow.h"

#include "clockferry/run/ProgramInfo.h"
#include "clockferry/windows/EventCodesDialog.h"
#include "clockferry/windows/ReaderSetupDialog.h"
#include "clockferry/windows/SystemSetupDialog.h"
#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/support/EventWaiting.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using clockferry::MainWindow;
using common::RunMode;
using common::RunOutcome;
using testing_support::waitUntil;
using testing_support::whenShown;

// The text of the closing message for the fixture's two events; the carriage return is the line
// break inside the box.
constexpr const char* kFinished = "************ Finished ************\rExported : 2";
// Built from the fixture's data: custom field "1234" filled with zeros to eight digits, the
// event's date and time, O for a reader set to OUT, and reader 542 filled to ten digits.
constexpr const char* kFirstLine = "00001234 01/01/2010 12:00:00 O 0000000542\r\n";
// Differs from the first line only in the time, as event 1002 comes five minutes after event 1001.
constexpr const char* kSecondLine = "00001234 01/01/2010 12:05:00 O 0000000542\r\n";

class MainWindowTest : public ::testing::Test {
protected:
    // Sets up one user, two events at reader 542 and that reader's direction, which is the least
    // that lets a run complete with output. Tests that need something else change it before they
    // open the window.
    MainWindowTest() : biostar(dir.file("BioStar.db")) {
        std::filesystem::create_directories(registryRoot());
        // Stored before any window exists, because a window created without a connection string
        // opens the system setup from its constructor.
        common::writeConnectionString(registryRoot(), biostar.connectionString());
        biostar.addEventKind(43, "Identify success");
        biostar.addUser(
            {.userIdn = 1, .userId = "7", .name = "Ann", .departmentIdn = 0, .customFields = {{1, "1234"}}});
        biostar.addEvent({.logIdn = 1001,
                          .dateTime = fixtures::bioStarTime(2010, 1, 1, 12, 0, 0),
                          .readerIdn = 542,
                          .eventIdn = 43,
                          .userId = 7,
                          .tnaEvent = 0});
        biostar.addEvent({.logIdn = 1002,
                          .dateTime = fixtures::bioStarTime(2010, 1, 1, 12, 5, 0),
                          .readerIdn = 542,
                          .eventIdn = 43,
                          .userId = 7,
                          .tnaEvent = 0});
        // At least one reader has to be set up; with this section gone a run ends as NoReaders.
        ini().writeString("Readers", "542", "OUT");
        environment.programFolder = dir.path();
        environment.settingsPath = dir.file("Clockferry.INI");
        environment.registryRoot = registryRoot();
        environment.boxes = &boxes;
        // A set date, so that the starting values of the two date fields do not depend on the day
        // the tests run.
        environment.today = [] { return QDate(2010, 3, 15); };
    }

    std::string registryRoot() const { return dir.file("hklm"); }
    // A new object on the same path at every call, so a check does not lean on one made before the
    // window wrote its settings.
    platform::IniFile ini() const { return platform::IniFile(dir.file("Clockferry.INI")); }
    std::string clockFile() const { return testing_support::readFile(dir.file("Clocks.dat")); }
    // The default of -1 tells an absent entry from a stored 0.
    long long lastId() const { return ini().readInteger("Data File", "Last ID", -1); }

    // The arguments have to be in the environment before the window is constructed. The counter is
    // connected between construction and show(), so it misses nothing that happens once the window
    // is visible.
    MainWindow& open(std::vector<std::string> arguments) {
        environment.arguments = std::move(arguments);
        window = std::make_unique<MainWindow>(environment);
        QObject::connect(window.get(), &MainWindow::closed, [this] { ++closedSignals; });
        window->show();
        return *window;
    }

    // The directory comes before the database file made in it, and the window after the
    // environment and boxes it was given, so the window is destroyed before them.
    testing_support::TempDir dir;
    fixtures::BioStarFixture biostar;
    testing_support::ScriptedMessageBoxes boxes;
    clockferry::ClockferryEnvironment environment;
    std::unique_ptr<MainWindow> window;
    int closedSignals = 0;
};

TEST_F(MainWindowTest, StartsWithItsCaptionsControlsAndFixedClientSize) {
    auto& form = open({});
    EXPECT_EQ(form.windowTitle().toStdString(), clockferry::versionCaption());
    EXPECT_EQ(form.trayVersionAction->text().toStdString(), clockferry::versionCaption());
    EXPECT_FALSE(form.trayVersionAction->isEnabled());
    EXPECT_EQ(form.centralWidget()->size(), QSize(355, 179));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form.size(), form.minimumSize());
    EXPECT_EQ(form.size(), form.maximumSize());
    EXPECT_EQ(form.exportTabs->currentWidget(), form.newClockingsTab);
    // The trailing spaces are part of the tab's text, 15 here and 23 on the other tab, so a
    // trimmed caption fails.
    EXPECT_EQ(form.exportTabs->tabText(0), "NEW CLOCKINGS ONLY" + QString(15, ' '));
    EXPECT_EQ(form.exportTabs->tabText(1), "DATE SELECTION" + QString(23, ' '));
    EXPECT_EQ(form.recordsLabel->text(), "Records to process = ?");
    EXPECT_EQ(form.convertButton->text(), "&Convert Data");
    EXPECT_EQ(form.cancelButton->text(), "&Cancel");
    EXPECT_FALSE(form.closeGlyphHolder->isVisible());
    EXPECT_EQ(form.fromDate->date(), QDate(2010, 3, 15));
    EXPECT_EQ(form.toDate->date(), QDate(2010, 3, 15));
    EXPECT_EQ(form.menuBar()->cornerWidget(Qt::TopRightCorner), form.hideButton);
    EXPECT_FALSE(form.startDelayTimer->isActive());
    EXPECT_TRUE(boxes.shown().empty());
}

// The settings file has no Interface section beforehand, so what is read here was written while
// the window was opened. "<missing>" is the default for an absent key, which shows that the
// minimised setting is not written along with the other two.
TEST_F(MainWindowTest, CreationWritesThePunchLoaderSettingsBack) {
    open({});
    EXPECT_EQ(ini().readString("Interface", "Run Punch Loader", "<missing>"), "0");
    EXPECT_EQ(ini().readString("Interface", "Punch Loader path", "<missing>"), dir.path() + "Punchloader");
    EXPECT_EQ(ini().readString("Interface", "Run Punch Loader Minimized", "<missing>"), "<missing>");
}

TEST_F(MainWindowTest, NoConnectionStringOpensTheSystemSetupBeforeTheWindowShows) {
    // Emptying the root removes the connection string that the fixture stored.
    std::filesystem::remove_all(registryRoot());
    std::filesystem::create_directories(registryRoot());
    // Starts as true so that the test fails if the dialog never appears.
    bool windowVisibleMeanwhile = true;
    whenShown<clockferry::SystemSetupDialog>([&](clockferry::SystemSetupDialog* dialog) {
        // The dialog runs inside the constructor, when the pointer has not been assigned yet,
        // hence the check for null before isVisible().
        windowVisibleMeanwhile = window && window->isVisible();
        dialog->cancelClicked();
    });
    environment.arguments = {};
    // Built here and not through open(), so that the state before show() can be checked.
    window = std::make_unique<MainWindow>(environment);
    EXPECT_FALSE(windowVisibleMeanwhile);
    EXPECT_TRUE(window->bioStarConnection.connectionString().empty());
    window->show();
    window->convertClicked();
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    // rfind() with position 0 looks only at the start, so a result of 0 means the text begins with
    // this prefix.
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error)[0].rfind("Error opening database [", 0), 0u);
}

struct ModeCase {
    const char* name;
    const char* argument;
    RunMode mode;
};

class MainWindowModes : public MainWindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MainWindowModes, TheFirstArgumentChoosesTheModeInAnyLetterCase) {
    auto& form = open({GetParam().argument});
    EXPECT_EQ(form.runMode(), GetParam().mode);
    // Only these two modes begin a run by themselves; the others leave the timer idle.
    bool unattended = GetParam().mode == RunMode::Auto || GetParam().mode == RunMode::Timed;
    EXPECT_EQ(form.startDelayTimer->isActive(), unattended);
    // Stopped so that no run begins after the checks are done.
    form.startDelayTimer->stop();
}

// Lower and mixed case are both recognised, a word that is not a mode gives Quiet, and an empty
// argument gives Interactive.
INSTANTIATE_TEST_SUITE_P(Arguments, MainWindowModes,
                         ::testing::Values(ModeCase{"LowerAuto", "auto", RunMode::Auto},
                                           ModeCase{"MixedTimed", "Timed", RunMode::Timed},
                                           ModeCase{"OtherWord", "NOW", RunMode::Quiet},
                                           ModeCase{"Empty", "", RunMode::Interactive}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, AutoRunsAboutASecondAfterShowingAndClosesWhenComplete) {
    auto& form = open({"AUTO"});
    // Waiting handles events, which the start timer needs in order to fire. Nothing in this test
    // starts the run by hand.
    ASSERT_TRUE(waitUntil([&] { return closedSignals > 0; }));
    EXPECT_EQ(form.lastOutcome(), common::RunOutcome::Completed);
    EXPECT_TRUE(form.closedForGood());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(clockFile(), std::string(kFirstLine) + kSecondLine);
    // The number of the newest exported event, from which the next run goes on.
    EXPECT_EQ(lastId(), 1002);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainWindowTest, AutoWithoutReadersShowsTheReaderSetupAndStaysOpen) {
    ini().eraseSection("Readers");
    bool readerSetupShown = false;
    // Registered before the window opens, as the run starts from a timer and shows the dialog
    // while the test is waiting.
    whenShown<clockferry::ReaderSetupDialog>([&](clockferry::ReaderSetupDialog* dialog) {
        readerSetupShown = true;
        dialog->closeClicked();
    });
    auto& form = open({"AUTO"});
    // The outcome is empty until a run has ended, so this waits for the end whatever the result.
    ASSERT_TRUE(waitUntil([&] { return form.lastOutcome().has_value(); }));
    EXPECT_EQ(form.lastOutcome(), common::RunOutcome::NoReaders);
    EXPECT_TRUE(readerSetupShown);
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error),
              (std::vector<std::string>{"You have to setup at least one reader"}));
    // Gives a late close signal time to arrive; checking at once would prove little.
    testing_support::handleEventsFor(300);
    EXPECT_EQ(closedSignals, 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.startDelayTimer->isActive());
    // Whoever closes it then, the program ends with the status the run's line gave.
    EXPECT_EQ(form.exitStatus(), 2);
}

TEST_F(MainWindowTest, TimedCountsDownFromTheDelayInTheCaptionAndRunsAgainAtZero) {
    ini().writeInteger("Auto Download", "Delay", 2);
    auto& form = open({"TIMED"});
    std::vector<std::string> captions;
    // Connected after the window is open, so the version caption set at creation is not recorded.
    QObject::connect(&form, &QWidget::windowTitleChanged,
                     [&](const QString& title) { captions.push_back(title.toStdString()); });
    // The countdown starts only after the first run, so the first two events have been exported by
    // now.
    ASSERT_TRUE(waitUntil([&] { return form.countdownTimer->isActive(); }));
    EXPECT_EQ(form.countdown(), 2);
    EXPECT_EQ(lastId(), 1002);
    // Added during the countdown, so only a second run can move Last ID from 1002 to 1003.
    biostar.addEvent({.logIdn = 1003,
                      .dateTime = fixtures::bioStarTime(2010, 1, 1, 13, 0, 0),
                      .readerIdn = 542,
                      .eventIdn = 43,
                      .userId = 7,
                      .tnaEvent = 0});
    ASSERT_TRUE(waitUntil([&] { return lastId() == 1003; }));
    // From a delay of 2 the ticks show 1 and then 0. Starting a countdown does not change the
    // caption by itself, otherwise the list would hold more than these two.
    EXPECT_EQ(captions, (std::vector<std::string>{"Seconds remaining : 1", "Seconds remaining : 0"}));
    EXPECT_TRUE(form.countdownTimer->isActive());  // the second run completed and counts down again
    EXPECT_EQ(form.countdown(), 2);
    EXPECT_EQ(closedSignals, 0);
    EXPECT_TRUE(boxes.shown().empty());
    form.countdownTimer->stop();
}

TEST_F(MainWindowTest, ADelayOfZeroOrLessCountsDownFromThirty) {
    // Zero is not taken as run again at once: the countdown falls back to 30 seconds.
    ini().writeInteger("Auto Download", "Delay", 0);
    auto& form = open({"TIMED"});
    // The run is started by hand below, so the timer is stopped to keep it from starting another.
    form.startDelayTimer->stop();
    form.convertClicked();
    EXPECT_EQ(form.countdown(), 30);
    EXPECT_TRUE(form.countdownTimer->isActive());
    form.countdownTimer->stop();
}

TEST_F(MainWindowTest, ACountdownStepShowsTheSecondsLeft) {
    auto& form = open({"TIMED"});
    form.startDelayTimer->stop();
    form.startCountdown(30);
    // The timer is stopped and the tick called directly, so exactly one second is counted: 30
    // becomes 29.
    form.countdownTimer->stop();
    form.countdownTicked();
    EXPECT_EQ(form.windowTitle(), "Seconds remaining : 29");
    EXPECT_EQ(form.countdown(), 29);
}

// Reaching zero with a dialog open must not start a run under the user's hands. The countdown
// holds at zero, and the first tick after the dialog has closed starts the run.
TEST_F(MainWindowTest, ACountdownReachingZeroWaitsForAnOpenSetupDialog) {
    auto& form = open({"TIMED"});
    form.startDelayTimer->stop();
    form.startCountdown(1);
    form.countdownTimer->stop();
    std::optional<common::RunOutcome> outcomeWhileOpen;
    whenShown<clockferry::ReaderSetupDialog>([&](clockferry::ReaderSetupDialog* dialog) {
        // The first tick takes the countdown from 1 to 0, and the second finds it at 0 with the
        // dialog still open. Neither may start a run, nor may the count go below zero.
        form.countdownTicked();
        form.countdownTicked();
        outcomeWhileOpen = form.lastOutcome();
        dialog->closeClicked();
    });
    // Returns only when the callback has closed the dialog, so the checks that follow see the
    // state after both ticks.
    form.readerSetupChosen();
    EXPECT_FALSE(outcomeWhileOpen.has_value());
    EXPECT_EQ(form.countdown(), 0);
    EXPECT_EQ(form.windowTitle(), "Seconds remaining : 0");
    // The same call as inside the dialog, but now nothing holds it back and the run completes.
    form.countdownTicked();
    EXPECT_EQ(form.lastOutcome(), common::RunOutcome::Completed);
    EXPECT_EQ(form.windowTitle(), "Seconds remaining : 0");
    EXPECT_EQ(lastId(), 1002);
    form.countdownTimer->stop();
}

TEST_F(MainWindowTest, TimedCloseAnsweredNoHidesAndGoesOn) {
    auto& form = open({"TIMED"});
    form.startDelayTimer->stop();
    form.startCountdown(30);
    // Queued before quitChosen(), which asks its question before it returns.
    boxes.answerNext(false);
    form.quitChosen();
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Question),
              (std::vector<std::string>{"This will stop the automatic downloading\rare you sure you want to exit"}));
    EXPECT_EQ(closedSignals, 0);
    EXPECT_FALSE(form.closedForGood());
    // No notification area offscreen: the window is minimised rather than lost.
    EXPECT_TRUE(form.isMinimized() || !form.isVisible());
    // Answering No keeps the schedule: the window goes out of the way but the countdown continues.
    EXPECT_TRUE(form.countdownTimer->isActive());
    form.showChosen();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    form.countdownTimer->stop();
}

TEST_F(MainWindowTest, TimedCloseAnsweredYesEndsTheProgram) {
    auto& form = open({"TIMED"});
    form.startDelayTimer->stop();
    boxes.answerNext(true);
    // With no run under way Cancel closes the window, and in timed mode that leads to a question
    // just as Quit does.
    form.cancelClicked();
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Question).size(), 1u);
    EXPECT_EQ(closedSignals, 1);
    EXPECT_TRUE(form.closedForGood());
}

TEST_F(MainWindowTest, OutsideTimedQuitClosesWithoutAQuestion) {
    auto& form = open({});
    form.quitChosen();
    EXPECT_EQ(closedSignals, 1);
    EXPECT_TRUE(boxes.shown().empty());
}

// Only the interactive mode reports the end in a box. The Cancel button then reads Close, while
// Convert stays enabled for another run.
TEST_F(MainWindowTest, InteractiveRunShowsFinishedAndTurnsCancelIntoClose) {
    auto& form = open({});
    form.convertClicked();
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Information), (std::vector<std::string>{kFinished}));
    EXPECT_EQ(form.recordsLabel->text(), "Records to process = 2");
    EXPECT_EQ(form.progressBar->value(), form.progressBar->maximum());
    EXPECT_EQ(form.cancelButton->text(), "&Close");
    EXPECT_TRUE(form.convertButton->isEnabled());
    EXPECT_EQ(clockFile(), std::string(kFirstLine) + kSecondLine);
    EXPECT_TRUE(form.isVisible());
}

// The usual timed run finds nothing new: the bar shows empty, not busy (Qt draws a range
// of 0..0 as a busy bar).
TEST_F(MainWindowTest, ARunThatFindsNothingLeavesAnEmptyBar) {
    // Set to the number of the newest event, so the run finds no row after it.
    ini().writeInteger("Data File", "Last ID", 1002);
    auto& form = open({"NOW"});
    form.convertClicked();
    EXPECT_EQ(form.recordsLabel->text(), "Records to process = 0");
    // The range must not be empty even with no records; a value at the minimum of a real range is
    // drawn as an empty bar.
    EXPECT_LT(form.progressBar->minimum(), form.progressBar->maximum());
    EXPECT_EQ(form.progressBar->value(), form.progressBar->minimum());
}

// Quiet mode does the export and nothing around it: no box, no closing and no countdown to another
// run.
TEST_F(MainWindowTest, AnUnknownWordRunsQuietly) {
    auto& form = open({"NOW"});
    form.convertClicked();
    EXPECT_EQ(form.lastOutcome(), common::RunOutcome::Completed);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(closedSignals, 0);
    EXPECT_FALSE(form.countdownTimer->isActive());
}

TEST_F(MainWindowTest, TheDateTabExportsTheChosenDays) {
    auto& form = open({"NOW"});
    // The tab in front when Convert is clicked decides what is exported, so it is chosen first.
    form.exportTabs->setCurrentWidget(form.dateRangeTab);
    // The range runs across the new year and has a day to spare on either side of 1 January 2010,
    // the day of both events.
    form.fromDate->setDate(QDate(2009, 12, 31));
    form.toDate->setDate(QDate(2010, 1, 2));
    form.convertClicked();
    EXPECT_EQ(clockFile(), std::string(kFirstLine) + kSecondLine);
    EXPECT_EQ(lastId(), 0);  // a date range leaves Last ID as it was
}

class MainWindowCancel : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

// The parameter is the answer to the question. Yes ends the run as Cancelled with Last ID still 0;
// No lets it go on to the end and store 1002.
TEST_P(MainWindowCancel, CancelDuringARunAsksAtTheNextRowAndTheProgramStaysOpen) {
    const bool yes = GetParam();
    auto& form = open({});
    boxes.answerNext(yes);
    // Starts as true, so the test also fails if the timer below never fires.
    bool setupMenuEnabledDuringRun = true;
    // convertClicked() does not return until the run is over, so the click is queued first and
    // delivered when the run handles events.
    QTimer::singleShot(0, &form, [&] {
        setupMenuEnabledDuringRun = form.systemSetupAction->isEnabled();
        form.systemSetupChosen();  // refused during a run: no dialog opens
        form.cancelClicked();
    });
    form.convertClicked();
    EXPECT_FALSE(setupMenuEnabledDuringRun);
    // The setup entry is disabled only for the length of the run and has to come back after a
    // cancelled one too.
    EXPECT_TRUE(form.systemSetupAction->isEnabled());
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Question), (std::vector<std::string>{"Cancel Export ?"}));
    EXPECT_EQ(form.lastOutcome(), yes ? common::RunOutcome::Cancelled : common::RunOutcome::Completed);
    EXPECT_EQ(lastId(), yes ? 0 : 1002);
    EXPECT_EQ(closedSignals, 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.convertButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowCancel, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Yes" : "No"); });

// BioStar works on the statement for minutes: the window says it is reading instead of
// showing the last run's figures, and Cancel is asked about within a second of the click.
TEST_F(MainWindowTest, WhileBioStarWorksOnTheStatementTheWindowShowsItIsReadingAndAnswersCancel) {
    using Clock = std::chrono::steady_clock;
    auto& form = open({});
    form.convertClicked();  // a first run leaves its figures
    ASSERT_EQ(form.recordsLabel->text(), "Records to process = 2");
    // Drops the first run's Finished box, so that only what the second run shows is checked.
    boxes.clearShown();
    // Slowed after the first run, which is there only to leave figures behind and need not wait.
    biostar.makeEventLogSlow();
    QString labelDuringRead;
    int barDuringRead = -1;
    // Note the moments of the click and of the question, so that the wait between them can be
    // measured.
    Clock::time_point clicked{}, asked{};
    boxes.answerNext(true);
    boxes.setOnShow([&](const testing_support::ShownBox&) { asked = Clock::now(); });
    // Half a second in, the statement is still being worked on, so the label and bar are read in
    // the middle of the wait. The timer can fire only if the window goes on handling events while
    // it reads.
    QTimer::singleShot(500, &form, [&] {
        labelDuringRead = form.recordsLabel->text();
        barDuringRead = form.progressBar->value();
        clicked = Clock::now();
        // Clicks the button itself and not the handler: click() does nothing on a disabled button,
        // so this also shows that Cancel can be used during the read.
        form.cancelButton->click();
    });
    form.convertClicked();
    const Clock::time_point returned = Clock::now();
    EXPECT_EQ(labelDuringRead, "Reading events ...");
    EXPECT_EQ(barDuringRead, form.progressBar->minimum());
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Question), (std::vector<std::string>{"Cancel Export ?"}));
    EXPECT_LT(asked - clicked, std::chrono::seconds(1));
    // After Yes the run has to return without waiting for the slow statement to finish.
    EXPECT_LT(returned - asked, std::chrono::seconds(2)) << "the statement was cut short";
    EXPECT_EQ(form.lastOutcome(), common::RunOutcome::Cancelled);
    EXPECT_EQ(lastId(), 1002) << "as the first run left it";
    EXPECT_EQ(clockFile(), std::string(kFirstLine) + kSecondLine);
    EXPECT_EQ(form.recordsLabel->text(), "Records to process = 2") << "the read said nothing when it was cut short";
    EXPECT_TRUE(form.convertButton->isEnabled());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(MainWindowTest, EventCodesWithAConnectionThatDoesNotOpenShowsTheError) {
    auto& form = open({});
    // Replaced after the window is open, so that creation goes through with a working connection
    // string and only the event codes meet the bad one.
    form.bioStarConnection.setConnectionString("Driver=NoSuchDriver;");
    form.eventCodesChosen();
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error)[0].rfind("Error opening database [", 0), 0u);
    // The message encloses its detail in brackets, so the closing one has to be the last
    // character.
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error)[0].back(), ']');
}

TEST_F(MainWindowTest, EventCodesOpensTheDialogOnBioStarsListAndClosesTheConnectionAfter) {
    auto& form = open({});
    // -1 cannot be a row count, so a dialog that never opened is not mistaken for an empty list.
    int listed = -1;
    bool connectionOpenMeanwhile = false;
    whenShown<clockferry::EventCodesDialog>([&](clockferry::EventCodesDialog* dialog) {
        listed = dialog->eventKindList->count();
        // Read while the dialog is up, because the connection is closed again by the time
        // eventCodesChosen() returns.
        connectionOpenMeanwhile = form.bioStarConnection.isOpen();
        dialog->closeClicked();
    });
    form.eventCodesChosen();
    // One row, for the one event kind the fixture added.
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(connectionOpenMeanwhile);
    EXPECT_FALSE(form.bioStarConnection.isOpen());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainWindowTest, SavingTheSystemSetupPutsTheVersionCaptionBack) {
    auto& form = open({"TIMED"});
    form.startDelayTimer->stop();
    form.startCountdown(30);
    form.countdownTimer->stop();
    // One tick puts the seconds into the caption. Without it the version caption would still be
    // there and the last check would prove nothing.
    form.countdownTicked();
    whenShown<clockferry::SystemSetupDialog>([](clockferry::SystemSetupDialog* dialog) { dialog->saveClicked(); });
    form.systemSetupChosen();
    EXPECT_EQ(form.windowTitle().toStdString(), clockferry::versionCaption());
}

TEST_F(MainWindowTest, MergeEmployeesStartsRostermillFromTheProgramFolderWithAuto) {
    const std::string rostermill = dir.file("Rostermill");
    testing_support::writeFile(rostermill, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/rostermill-args\"\n");
    // The script has to be executable before it can be started as a program.
    chmod(rostermill.c_str(), 0755);
    auto& form = open({});
    form.mergeEmployeesChosen();
    ASSERT_TRUE(waitUntil([&] { return testing_support::fileExists(dir.file("rostermill-args")); }));
    // The shell creates the file before echo writes to it, so it can exist and still be empty. The
    // second wait is for the content, with the line end that echo adds.
    ASSERT_TRUE(waitUntil([&] { return testing_support::readFile(dir.file("rostermill-args")) == "AUTO\n"; }));
}

}  // namespace
