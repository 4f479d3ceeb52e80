#include "clockferry/windows/BioStarMain.h"

#include "clockferry/run/ProgramInfo.h"
#include "clockferry/windows/BioStarEventCodes.h"
#include "clockferry/windows/BioStarOptions.h"
#include "clockferry/windows/BioStarReaders.h"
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
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using clockferry::ExportOutcome;
using clockferry::Tmain_frm;
using common::RunMode;
using testing_support::waitUntil;
using testing_support::whenShown;

constexpr const char* kFinished = "************ Finished ************\rExported : 2";
constexpr const char* kFirstLine = "00001234 01/01/2010 12:00:00 O 0000000542\r\n";
constexpr const char* kSecondLine = "00001234 01/01/2010 12:05:00 O 0000000542\r\n";

class MainWindow : public ::testing::Test {
protected:
    MainWindow() : biostar(dir.file("BioStar.db")) {
        std::filesystem::create_directories(registryRoot());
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
        ini().writeString("Readers", "542", "OUT");
        environment.programFolder = dir.path();
        environment.settingsPath = dir.file("Clockferry.INI");
        environment.registryRoot = registryRoot();
        environment.boxes = &boxes;
        environment.today = [] { return QDate(2010, 3, 15); };
    }

    std::string registryRoot() const { return dir.file("hklm"); }
    platform::IniFile ini() const { return platform::IniFile(dir.file("Clockferry.INI")); }
    std::string clockFile() const { return testing_support::readFile(dir.file("Clocks.dat")); }
    long long lastId() const { return ini().readInteger("Data File", "Last ID", -1); }

    Tmain_frm& open(std::vector<std::string> arguments) {
        environment.arguments = std::move(arguments);
        window = std::make_unique<Tmain_frm>(environment);
        QObject::connect(window.get(), &Tmain_frm::closed, [this] { ++closedSignals; });
        window->show();
        return *window;
    }

    testing_support::TempDir dir;
    fixtures::BioStarFixture biostar;
    testing_support::ScriptedMessageBoxes boxes;
    clockferry::ClockferryEnvironment environment;
    std::unique_ptr<Tmain_frm> window;
    int closedSignals = 0;
};

TEST_F(MainWindow, StartsWithItsCaptionsControlsAndFixedClientSize) {
    auto& form = open({});
    EXPECT_EQ(form.windowTitle().toStdString(), clockferry::versionCaption());
    EXPECT_EQ(form.Version1->text().toStdString(), clockferry::versionCaption());
    EXPECT_FALSE(form.Version1->isEnabled());
    EXPECT_EQ(form.centralWidget()->size(), QSize(355, 179));
    EXPECT_EQ(form.size(), form.minimumSize());
    EXPECT_EQ(form.size(), form.maximumSize());
    EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);
    EXPECT_EQ(form.PageControl1->tabText(0), "NEW CLOCKINGS ONLY" + QString(15, ' '));
    EXPECT_EQ(form.PageControl1->tabText(1), "DATE SELECTION" + QString(23, ' '));
    EXPECT_EQ(form.Label1->text(), "Records to process = ?");
    EXPECT_EQ(form.SpeedButton1->text(), "&Convert Data");
    EXPECT_EQ(form.SpeedButton2->text(), "&Cancel");
    EXPECT_FALSE(form.SpeedButton3->isVisible());
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2010, 3, 15));
    EXPECT_EQ(form.DateTimePicker2->date(), QDate(2010, 3, 15));
    EXPECT_EQ(form.menuBar()->cornerWidget(Qt::TopRightCorner), form.CaptionButton1);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainWindow, CreationWritesThePunchLoaderSettingsBack) {
    open({});
    EXPECT_EQ(ini().readString("Interface", "Run Punch Loader", "<missing>"), "0");
    EXPECT_EQ(ini().readString("Interface", "Punch Loader path", "<missing>"), dir.path() + "Punchloader");
    EXPECT_EQ(ini().readString("Interface", "Run Punch Loader Minimized", "<missing>"), "<missing>");
}

TEST_F(MainWindow, NoConnectionStringOpensTheSystemSetupBeforeTheWindowShows) {
    std::filesystem::remove_all(registryRoot());
    std::filesystem::create_directories(registryRoot());
    bool windowVisibleMeanwhile = true;
    whenShown<clockferry::TfrmSytemSetup>([&](clockferry::TfrmSytemSetup* dialog) {
        windowVisibleMeanwhile = window && window->isVisible();
        dialog->BitBtn2Click();
    });
    environment.arguments = {};
    window = std::make_unique<Tmain_frm>(environment);
    EXPECT_FALSE(windowVisibleMeanwhile);
    EXPECT_TRUE(window->ADOConnection1.connectionString().empty());
    window->show();
    window->BitBtn1Click();
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error)[0].rfind("Error opening database [", 0), 0u);
}

struct ModeCase {
    const char* name;
    const char* argument;
    RunMode mode;
};

class MainWindowModes : public MainWindow, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MainWindowModes, TheFirstArgumentChoosesTheModeInAnyLetterCase) {
    auto& form = open({GetParam().argument});
    EXPECT_EQ(form.runMode(), GetParam().mode);
    bool unattended = GetParam().mode == RunMode::Auto || GetParam().mode == RunMode::Timed;
    EXPECT_EQ(form.Timer1->isActive(), unattended);
    form.Timer1->stop();
}

INSTANTIATE_TEST_SUITE_P(Arguments, MainWindowModes,
                         ::testing::Values(ModeCase{"LowerAuto", "auto", RunMode::Auto},
                                           ModeCase{"MixedTimed", "Timed", RunMode::Timed},
                                           ModeCase{"OtherWord", "NOW", RunMode::Quiet},
                                           ModeCase{"Empty", "", RunMode::Interactive}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, AutoRunsAboutASecondAfterShowingAndClosesWhenComplete) {
    auto& form = open({"AUTO"});
    ASSERT_TRUE(waitUntil([&] { return closedSignals > 0; }));
    EXPECT_EQ(form.lastOutcome(), ExportOutcome::Completed);
    EXPECT_TRUE(form.closedForGood());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(clockFile(), std::string(kFirstLine) + kSecondLine);
    EXPECT_EQ(lastId(), 1002);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainWindow, AutoWithoutReadersShowsTheReaderSetupAndStaysOpen) {
    ini().eraseSection("Readers");
    bool readerSetupShown = false;
    whenShown<clockferry::TfrmReaders>([&](clockferry::TfrmReaders* dialog) {
        readerSetupShown = true;
        dialog->BitBtn2Click();
    });
    auto& form = open({"AUTO"});
    ASSERT_TRUE(waitUntil([&] { return form.lastOutcome().has_value(); }));
    EXPECT_EQ(form.lastOutcome(), ExportOutcome::NoReaders);
    EXPECT_TRUE(readerSetupShown);
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error),
              (std::vector<std::string>{"You have to setup at least one reader"}));
    testing_support::handleEventsFor(300);
    EXPECT_EQ(closedSignals, 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(MainWindow, TimedCountsDownFromTheDelayInTheCaptionAndRunsAgainAtZero) {
    ini().writeInteger("Auto Download", "Delay", 2);
    auto& form = open({"TIMED"});
    std::vector<std::string> captions;
    QObject::connect(&form, &QWidget::windowTitleChanged,
                     [&](const QString& title) { captions.push_back(title.toStdString()); });
    ASSERT_TRUE(waitUntil([&] { return form.Timer2->isActive(); }));
    EXPECT_EQ(form.countdown(), 2);
    EXPECT_EQ(lastId(), 1002);
    biostar.addEvent({.logIdn = 1003,
                      .dateTime = fixtures::bioStarTime(2010, 1, 1, 13, 0, 0),
                      .readerIdn = 542,
                      .eventIdn = 43,
                      .userId = 7,
                      .tnaEvent = 0});
    ASSERT_TRUE(waitUntil([&] { return lastId() == 1003; }));
    EXPECT_EQ(captions, (std::vector<std::string>{"Seconds remaining : 1", "Seconds remaining : 0"}));
    EXPECT_TRUE(form.Timer2->isActive());  // the second run completed and counts down again
    EXPECT_EQ(form.countdown(), 2);
    EXPECT_EQ(closedSignals, 0);
    EXPECT_TRUE(boxes.shown().empty());
    form.Timer2->stop();
}

TEST_F(MainWindow, ADelayOfZeroOrLessCountsDownFromThirty) {
    ini().writeInteger("Auto Download", "Delay", 0);
    auto& form = open({"TIMED"});
    form.Timer1->stop();
    form.BitBtn1Click();
    EXPECT_EQ(form.countdown(), 30);
    EXPECT_TRUE(form.Timer2->isActive());
    form.Timer2->stop();
}

TEST_F(MainWindow, ACountdownStepShowsTheSecondsLeft) {
    auto& form = open({"TIMED"});
    form.Timer1->stop();
    form.startCountdown(30);
    form.Timer2->stop();
    form.Timer2Timer();
    EXPECT_EQ(form.windowTitle(), "Seconds remaining : 29");
    EXPECT_EQ(form.countdown(), 29);
}

TEST_F(MainWindow, ACountdownReachingZeroWaitsForAnOpenSetupDialog) {
    auto& form = open({"TIMED"});
    form.Timer1->stop();
    form.startCountdown(1);
    form.Timer2->stop();
    std::optional<ExportOutcome> outcomeWhileOpen;
    whenShown<clockferry::TfrmReaders>([&](clockferry::TfrmReaders* dialog) {
        form.Timer2Timer();
        form.Timer2Timer();
        outcomeWhileOpen = form.lastOutcome();
        dialog->BitBtn2Click();
    });
    form.READERSETUP1Click();
    EXPECT_FALSE(outcomeWhileOpen.has_value());
    EXPECT_EQ(form.countdown(), 0);
    EXPECT_EQ(form.windowTitle(), "Seconds remaining : 0");
    form.Timer2Timer();
    EXPECT_EQ(form.lastOutcome(), ExportOutcome::Completed);
    EXPECT_EQ(form.windowTitle(), "Seconds remaining : 0");
    EXPECT_EQ(lastId(), 1002);
    form.Timer2->stop();
}

TEST_F(MainWindow, TimedCloseAnsweredNoHidesAndGoesOn) {
    auto& form = open({"TIMED"});
    form.Timer1->stop();
    form.startCountdown(30);
    boxes.answerNext(false);
    form.Quit2Click();
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Question),
              (std::vector<std::string>{"This will stop the automatic downloading\rare you sure you want to exit"}));
    EXPECT_EQ(closedSignals, 0);
    EXPECT_FALSE(form.closedForGood());
    // No notification area offscreen: the window is minimised rather than lost.
    EXPECT_TRUE(form.isMinimized() || !form.isVisible());
    EXPECT_TRUE(form.Timer2->isActive());
    form.Show1Click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    form.Timer2->stop();
}

TEST_F(MainWindow, TimedCloseAnsweredYesEndsTheProgram) {
    auto& form = open({"TIMED"});
    form.Timer1->stop();
    boxes.answerNext(true);
    form.BitBtn2Click();
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Question).size(), 1u);
    EXPECT_EQ(closedSignals, 1);
    EXPECT_TRUE(form.closedForGood());
}

TEST_F(MainWindow, OutsideTimedQuitClosesWithoutAQuestion) {
    auto& form = open({});
    form.Quit2Click();
    EXPECT_EQ(closedSignals, 1);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainWindow, InteractiveRunShowsFinishedAndTurnsCancelIntoClose) {
    auto& form = open({});
    form.BitBtn1Click();
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Information), (std::vector<std::string>{kFinished}));
    EXPECT_EQ(form.Label1->text(), "Records to process = 2");
    EXPECT_EQ(form.Gauge1->value(), form.Gauge1->maximum());
    EXPECT_EQ(form.SpeedButton2->text(), "&Close");
    EXPECT_TRUE(form.SpeedButton1->isEnabled());
    EXPECT_EQ(clockFile(), std::string(kFirstLine) + kSecondLine);
    EXPECT_TRUE(form.isVisible());
}

// The usual timed run finds nothing new: the bar shows empty, not busy (Qt draws a range
// of 0..0 as a busy bar).
TEST_F(MainWindow, ARunThatFindsNothingLeavesAnEmptyBar) {
    ini().writeInteger("Data File", "Last ID", 1002);
    auto& form = open({"NOW"});
    form.BitBtn1Click();
    EXPECT_EQ(form.Label1->text(), "Records to process = 0");
    EXPECT_LT(form.Gauge1->minimum(), form.Gauge1->maximum());
    EXPECT_EQ(form.Gauge1->value(), form.Gauge1->minimum());
}

TEST_F(MainWindow, AnUnknownWordRunsQuietly) {
    auto& form = open({"NOW"});
    form.BitBtn1Click();
    EXPECT_EQ(form.lastOutcome(), ExportOutcome::Completed);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(closedSignals, 0);
    EXPECT_FALSE(form.Timer2->isActive());
}

TEST_F(MainWindow, TheDateTabExportsTheChosenDays) {
    auto& form = open({"NOW"});
    form.PageControl1->setCurrentWidget(form.TabSheet2);
    form.DateTimePicker1->setDate(QDate(2009, 12, 31));
    form.DateTimePicker2->setDate(QDate(2010, 1, 2));
    form.BitBtn1Click();
    EXPECT_EQ(clockFile(), std::string(kFirstLine) + kSecondLine);
    EXPECT_EQ(lastId(), 0);  // a date range leaves Last ID as it was
}

class MainWindowCancel : public MainWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(MainWindowCancel, CancelDuringARunAsksAtTheNextRowAndTheProgramStaysOpen) {
    const bool yes = GetParam();
    auto& form = open({});
    boxes.answerNext(yes);
    bool setupMenuEnabledDuringRun = true;
    QTimer::singleShot(0, &form, [&] {
        setupMenuEnabledDuringRun = form.SYSTEMSETUP1->isEnabled();
        form.SYSTEMSETUP1Click();  // refused during a run: no dialog opens
        form.BitBtn2Click();
    });
    form.BitBtn1Click();
    EXPECT_FALSE(setupMenuEnabledDuringRun);
    EXPECT_TRUE(form.SYSTEMSETUP1->isEnabled());
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Question), (std::vector<std::string>{"Cancel Export ?"}));
    EXPECT_EQ(form.lastOutcome(), yes ? ExportOutcome::Cancelled : ExportOutcome::Completed);
    EXPECT_EQ(lastId(), yes ? 0 : 1002);
    EXPECT_EQ(closedSignals, 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.SpeedButton1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowCancel, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Yes" : "No"); });

TEST_F(MainWindow, EventCodesWithAConnectionThatDoesNotOpenShowsTheError) {
    auto& form = open({});
    form.ADOConnection1.setConnectionString("Driver=NoSuchDriver;");
    form.EventCodes1Click();
    ASSERT_EQ(boxes.texts(testing_support::BoxKind::Error).size(), 1u);
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error)[0].rfind("Error opening database [", 0), 0u);
    EXPECT_EQ(boxes.texts(testing_support::BoxKind::Error)[0].back(), ']');
}

TEST_F(MainWindow, EventCodesOpensTheDialogOnBioStarsListAndClosesTheConnectionAfter) {
    auto& form = open({});
    int listed = -1;
    bool connectionOpenMeanwhile = false;
    whenShown<clockferry::TEventCodes_frm>([&](clockferry::TEventCodes_frm* dialog) {
        listed = dialog->clbEventCodes->count();
        connectionOpenMeanwhile = form.ADOConnection1.isOpen();
        dialog->BitBtn2Click();
    });
    form.EventCodes1Click();
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(connectionOpenMeanwhile);
    EXPECT_FALSE(form.ADOConnection1.isOpen());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainWindow, SavingTheSystemSetupPutsTheVersionCaptionBack) {
    auto& form = open({"TIMED"});
    form.Timer1->stop();
    form.startCountdown(30);
    form.Timer2->stop();
    form.Timer2Timer();
    whenShown<clockferry::TfrmSytemSetup>([](clockferry::TfrmSytemSetup* dialog) { dialog->BitBtn1Click(); });
    form.SYSTEMSETUP1Click();
    EXPECT_EQ(form.windowTitle().toStdString(), clockferry::versionCaption());
}

TEST_F(MainWindow, MergeEmployeesStartsRostermillFromTheProgramFolderWithAuto) {
    const std::string rostermill = dir.file("Rostermill");
    testing_support::writeFile(rostermill, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/rostermill-args\"\n");
    chmod(rostermill.c_str(), 0755);
    auto& form = open({});
    form.Mergeemployees1Click();
    ASSERT_TRUE(waitUntil([&] { return testing_support::fileExists(dir.file("rostermill-args")); }));
    ASSERT_TRUE(waitUntil([&] { return testing_support::readFile(dir.file("rostermill-args")) == "AUTO\n"; }));
}

}  // namespace
