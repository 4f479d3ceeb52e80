// The real Rostermill started as a scheduler starts it, without a display: no failure waits
// for a click, every outcome has its exit status, and each AUTO run leaves one line on
// standard error.
#include "platform/FileLock.h"
#include "rostermill/run/ImportLock.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/rostermill/windows/RostermillDeployment.h"
#include "tests/support/TempDir.h"

#include "common/RunHistory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using rostermill_test::RostermillDeployment;

struct HeadlessCase {
    const char* name;
    std::function<void(RostermillDeployment&)> arrange;
    int exitCode;
    std::vector<std::string> inStandardError;
};
void PrintTo(const HeadlessCase& c, std::ostream* os) { *os << c.name; }

class RostermillHeadlessAuto : public ::testing::TestWithParam<HeadlessCase> {};

// The process ended by itself with the case's status and texts, escaped where quoted.
void expectEndedAsTheCaseSays(QProcess& rostermill, const HeadlessCase& c, const char* started) {
    ASSERT_TRUE(rostermill.waitForFinished(30000)) << started << " waited for something";
    const std::string standardError = rostermill.readAllStandardError().toStdString();
    EXPECT_EQ(rostermill.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rostermill.exitCode(), c.exitCode) << standardError;
    for (const auto& text : c.inStandardError) EXPECT_NE(standardError.find(text), std::string::npos) << standardError;
    // Texts quoted from files or peers reach a terminal or the log escaped.
    EXPECT_EQ(standardError.find('\x1b'), std::string::npos) << standardError;
}

TEST_P(RostermillHeadlessAuto, EndsWithinSecondsWithItsStatusAndItsLine) {
    const HeadlessCase& c = GetParam();
    RostermillDeployment deployment;
    if (c.arrange) c.arrange(deployment);
    QProcess rostermill;
    deployment.start(rostermill, {"AUTO"}, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    expectEndedAsTheCaseSays(rostermill, c, "Rostermill AUTO");
    const auto history = common::readRunHistory(common::runHistoryPathFor(deployment.settingsPath()));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].exitStatus, c.exitCode);
}

// The `rostermill import` command that the scheduled service runs ends each case with the
// same status and says the same, at once: no start delay, no pause at the end.
TEST_P(RostermillHeadlessAuto, TheImportCommandEndsAsAutoDoes) {
    const HeadlessCase& c = GetParam();
    RostermillDeployment deployment;
    if (c.arrange) c.arrange(deployment);
    QProcess rostermill;
    deployment.start(rostermill, {"import"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "rostermill");
    expectEndedAsTheCaseSays(rostermill, c, "rostermill import");
}

// A lock held by this test process stands for another Rostermill importing.
platform::FileLock heldLock;

// Thirty users of Sales after the deployment's own, one of them (BioStar user 17) with an
// employee number longer than the attendance database takes.
void addThirtyUsersOneTooLong(RostermillDeployment& d) {
    for (int user = 10; user < 40; ++user) {
        const std::string number = user == 17 ? std::string(40, '7') : "E" + std::to_string(user);
        d.bioStar().addUser({.userIdn = user,
                             .userId = std::to_string(user),
                             .name = "staff",
                             .departmentIdn = 3,
                             .customFields = {{2, number}}});
    }
}

const HeadlessCase kCases[] = {
    {"Completed",
     nullptr,
     0,
     {"Rostermill: Rostermill AUTO: rows read 2; employees added 1 (0 already there); cards added 1 (0 already "
      "there); departments added 1 (0 already there); users without an employee number 1; "}},
    {"NoConnectionString",
     [](RostermillDeployment& d) { std::filesystem::remove_all(d.registryRoot()); },
     2,
     {"Rostermill: Error: no BioStar connection string is stored (", "Rostermill: Rostermill AUTO: rows read 0; ",
      "refused: a setting cannot be used (exit status 2)"}},
    {"BioStarUnreachable",
     [](RostermillDeployment& d) {
         common::writeConnectionString(d.registryRoot(), "DRIVER={No Such Driver};DATABASE=x");
     },
     3,
     {"Rostermill: Error: Error opening database [", "(exit status 3)"}},
    {"AttendanceDatabaseMissing",
     [](RostermillDeployment& d) { std::filesystem::remove(d.databasePath()); },
     4,
     {"ended early: the attendance database cannot be opened (exit status 4)"}},
    {"AttendanceDatabaseNeverConfigured",
     [](RostermillDeployment& d) { std::filesystem::remove(d.folder() + "HourwiseRerodidi.con"); },
     4,
     {"]: no attendance database is configured in HKEY_LOCAL_MACHINE\\Software\\Pelkor\\Hourwise Rerodidi",
      "; the defaults point at \"C:\\Program Files\\Hourwise Rerodidi\\Data\\HOURWISERERODIDI.GDB\"",
      "(exit status 4)"}},
    {"AnotherImportHoldsTheDatabase",
     [](RostermillDeployment& d) {
         // The holder's text is whatever the lock file holds: shown escaped.
         heldLock = platform::FileLock::tryAcquire(
             rostermill::importLockPathBeside(d.settingsPath(), fixtures::attendanceLocation(d.databasePath())),
             "\x1b[31mRostermill");
     },
     6,
     {"is in use by another import (\\x1b[31mRostermill, process ", "(exit status 6)"}},
    {"AValueTooLongAmongThirtyUsers",
     addThirtyUsersOneTooLong,
     7,
     {"rows read 32; employees added 30 (0 already there)", "values refused 2 (BioStar user 17: EMP.EMP_NO refused: ",
      "string right truncation", "completed without the rows whose values were refused (exit status 7)"}},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, RostermillHeadlessAuto, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

std::string runCommand(rostermill_test::RostermillDeployment& deployment, const QStringList& arguments,
                       int* exitCode = nullptr) {
    QProcess process;
    deployment.start(process, arguments, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "rostermill");
    process.waitForFinished(30000);
    if (exitCode) *exitCode = process.exitCode();
    return process.readAllStandardOutput().toStdString();
}

// `rostermill status` reads what the runs left (the history) and sees an import in progress
// without taking its lock; it changes nothing.
TEST(RostermillStatus, ShowsTheLastRunsAndAnImportInProgress) {
    rostermill_test::RostermillDeployment deployment;
    int exitCode = -1;
    std::string output = runCommand(deployment, {"status"}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(output.find("Attendance database: " + deployment.databasePath() + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Run in progress: none\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Last runs: none recorded"), std::string::npos) << output;

    runCommand(deployment, {"import"});
    const platform::FileLock held = platform::FileLock::tryAcquire(
        rostermill::importLockPathBeside(deployment.settingsPath(),
                                         fixtures::attendanceLocation(deployment.databasePath())),
        "Rostermill");
    ASSERT_TRUE(held.held());
    output = runCommand(deployment, {"status"}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(output.find("Run in progress: Rostermill, process " + std::to_string(::getpid()) + "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("AUTO  exit status 0"), std::string::npos) << output;
    EXPECT_NE(output.find("    Rostermill AUTO: rows read 2; "), std::string::npos) << output;

    output = runCommand(deployment, {"status", "--json"}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(output.rfind("{\"attendance_database\": \"" + deployment.databasePath() +
                               "\", \"run_in_progress\": "
                               "\"Rostermill, process " +
                               std::to_string(::getpid()) + "\", ",
                           0),
              0u)
        << output;
    EXPECT_NE(output.find("\"outcome\": \"Completed\", \"exit_status\": 0, "), std::string::npos) << output;
    // Still held: looking did not take it.
    EXPECT_TRUE(held.held());
}

}  // namespace
