// The real program, started as Clockferry's "Merge employees" starts it: "Rostermill AUTO"
// in a program folder of its own, a SQLite BioStar named by the shared registry value and
// an embedded Firebird attendance database named by HourwiseRerodidi.con. It must import
// and end by itself. --help and --version answer without a window.
#include <gtest/gtest.h>

#include <QProcess>

#include <QProcessEnvironment>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/rostermill/windows/RostermillDeployment.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(RostermillProcess, AutoImportsTheChosenDepartmentsAndEnds) {
    const rostermill_test::RostermillDeployment deployment;
    const std::string database = deployment.databasePath();
    const platform::IniFile ini(deployment.settingsPath());
    QProcess rostermill;
    deployment.start(rostermill, {"AUTO"});
    ASSERT_TRUE(rostermill.waitForFinished(60000)) << "Rostermill AUTO did not end by itself";
    EXPECT_EQ(rostermill.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rostermill.exitCode(), 0) << rostermill.readAllStandardError().toStdString();

    // Carl's number is in another column: read as empty, counted, not inserted.
    EXPECT_EQ(fixtures::readHourwiseRows(database, "SELECT EMP_NO, NAME, DEPARTMENT, DISCHARGE_DATE FROM EMP"),
              (fixtures::HourwiseRows{{"123", "ANN LEE", "3", "2050-12-31"}}));
    EXPECT_EQ(fixtures::readHourwiseRows(database, "SELECT BUTTON_NUMBER, BUTTON_HLDR FROM BUTTON"),
              (fixtures::HourwiseRows{{"00000123", "123"}}));
    EXPECT_EQ(fixtures::readHourwiseRows(database, "SELECT CODE, DESCRIPTION FROM DEPARTMENTS"),
              (fixtures::HourwiseRows{{"3", "SALES"}}));
    EXPECT_EQ(ini.readString("System", "Employee Number Field Name", ""), "sFieldValue2");
}

// The Firebird client installs handlers of its own when its engine loads; SIGTERM, SIGINT
// and SIGHUP must still end the program, between rows, with the signal's status.
struct SignalCase {
    const char* name;
    int signal;
};
void PrintTo(const SignalCase& row, std::ostream* out) { *out << row.name; }

class RostermillSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(RostermillSignal, EndsTheProgramOnceTheAttendanceEngineIsLoaded) {
    const rostermill_test::RostermillDeployment deployment;
    QProcess rostermill;
    deployment.start(rostermill, {"AUTO"},
                     {{"CLOCKFERRY_STOP_AT", "import-databases-open:" + std::to_string(GetParam().signal)}});
    ASSERT_TRUE(rostermill.waitForFinished(30000)) << "the signal did not end Rostermill";
    EXPECT_EQ(rostermill.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rostermill.exitCode(), 128 + GetParam().signal) << rostermill.readAllStandardError().toStdString();
    // It ended before the first row: nothing was inserted.
    EXPECT_TRUE(fixtures::readHourwiseRows(deployment.databasePath(), "SELECT EMP_NO FROM EMP").empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, RostermillSignal,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WordCase {
    const char* name;
    const char* argument;
    const char* begins;
};

// Test listings name the row, not its bytes.
void PrintTo(const WordCase& row, std::ostream* out) { *out << row.name; }

class RostermillWithoutWindow : public ::testing::TestWithParam<WordCase> {};

TEST_P(RostermillWithoutWindow, AnswersAndExitsWithoutADisplay) {
    QProcess rostermill;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    rostermill.setProcessEnvironment(environment);
    rostermill.start(QString::fromStdString(testing_support::builtProgram("Rostermill")), {GetParam().argument});
    ASSERT_TRUE(rostermill.waitForFinished(20000));
    EXPECT_EQ(rostermill.exitCode(), 0);
    const std::string out = rostermill.readAllStandardOutput().toStdString();
    EXPECT_EQ(out.rfind(GetParam().begins, 0), 0u) << out;
}

INSTANTIATE_TEST_SUITE_P(Words, RostermillWithoutWindow,
                         ::testing::Values(WordCase{"Help", "--help",
                                                    "The following parameters can be used with this program.\n"},
                                           WordCase{"Version", "--version", "BioStar MSSQL -> Hourwise Rerodidi V"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
