// The real Rostermill started as a scheduler starts it, without a display: no failure waits
// for a click, every outcome has its exit status, and each AUTO run leaves one line on
// standard error.
#include "platform/FileLock.h"
#include "rostermill/run/ImportLock.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/rostermill/windows/RostermillDeployment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using rostermill_test::RostermillDeployment;

struct HeadlessCase {
    const char* name;
    std::function<void(RostermillDeployment&)> arrange;
    int exitCode;
    std::string inStandardError;
};
void PrintTo(const HeadlessCase& c, std::ostream* os) { *os << c.name; }

class RostermillHeadlessAuto : public ::testing::TestWithParam<HeadlessCase> {};

TEST_P(RostermillHeadlessAuto, EndsWithinSecondsWithItsStatusAndItsLine) {
    const HeadlessCase& c = GetParam();
    RostermillDeployment deployment;
    if (c.arrange) c.arrange(deployment);
    QProcess rostermill;
    deployment.start(rostermill, {"AUTO"}, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(rostermill.waitForFinished(30000)) << "Rostermill AUTO waited for something";
    const std::string standardError = rostermill.readAllStandardError().toStdString();
    EXPECT_EQ(rostermill.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rostermill.exitCode(), c.exitCode) << standardError;
    EXPECT_NE(standardError.find(c.inStandardError), std::string::npos) << standardError;
}

// The `rostermill import` command that the scheduled service runs ends each case with the
// same status and says the same, at once: no start delay, no pause at the end.
TEST_P(RostermillHeadlessAuto, TheImportCommandEndsAsAutoDoes) {
    const HeadlessCase& c = GetParam();
    RostermillDeployment deployment;
    if (c.arrange) c.arrange(deployment);
    QProcess rostermill;
    deployment.start(rostermill, {"import"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "rostermill");
    ASSERT_TRUE(rostermill.waitForFinished(30000)) << "rostermill import waited for something";
    const std::string standardError = rostermill.readAllStandardError().toStdString();
    EXPECT_EQ(rostermill.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rostermill.exitCode(), c.exitCode) << standardError;
    EXPECT_NE(standardError.find(c.inStandardError), std::string::npos) << standardError;
}

// A lock held by this test process stands for another Rostermill importing.
platform::FileLock heldLock;

const HeadlessCase kCases[] = {
    {"Completed", nullptr, 0,
     "Rostermill: Rostermill AUTO: rows read 2; employees added 1 (0 already there); cards added 1 (0 already "
     "there); departments added 1 (0 already there); users without an employee number 1; "},
    {"NoConnectionString", [](RostermillDeployment& d) { std::filesystem::remove_all(d.registryRoot()); }, 2,
     "Rostermill: Error: no BioStar connection string is stored ("},
    {"BioStarUnreachable",
     [](RostermillDeployment& d) {
         common::writeConnectionString(d.registryRoot(), "DRIVER={No Such Driver};DATABASE=x");
     },
     3, "Rostermill: Error: Error opening database ["},
    {"AttendanceDatabaseMissing", [](RostermillDeployment& d) { std::filesystem::remove(d.databasePath()); }, 4,
     "ended early: the attendance database cannot be opened (exit status 4)"},
    {"AnotherImportHoldsTheDatabase",
     [](RostermillDeployment& d) {
         heldLock = platform::FileLock::tryAcquire(
             rostermill::importLockPath(d.folder(), fixtures::attendanceLocation(d.databasePath())), "Rostermill");
     },
     6, "is in use by another import"},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, RostermillHeadlessAuto, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
