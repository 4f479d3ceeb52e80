// The real Clockferry, killed or told to end at the moments that matter, then started again:
// every clocking is in the clock file once. The `clockferry export` command, which the
// services run, is stopped at every moment; the window program's AUTO by the signals, whose
// path through its event loop is its own. The next start is the command's.
#include "clockferry/run/ExportJournal.h"
#include "tests/clockferry/windows/ClockferryDeployment.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

using clockferry_test::ClockferryDeployment;

// Enough events that the lines fill the clock file's write buffer more than once.
constexpr int kEvents = 7000;

std::string everyLine() {
    std::string lines;
    for (int i = 0; i < kEvents; ++i) lines += ClockferryDeployment::lineOf(i);
    return lines;
}

struct StopCase {
    const char* name;
    const char* point;    // CLOCKFERRY_STOP_AT for the first run
    bool killed;          // ended by SIGKILL (else by the signal's own handling)
    int exitCode;         // of the first run, when not killed
    bool window = false;  // the first run is the window program's AUTO, not the command
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StoppedRun : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedRun, TheNextStartLeavesEveryClockingOnce) {
    const StopCase& c = GetParam();
    ClockferryDeployment deployment(kEvents);
    testing_support::writeFile(deployment.clockPath(), "earlier line\r\n");

    const std::map<std::string, std::string> stop{{"CLOCKFERRY_STOP_AT", c.point}};
    const auto first = c.window ? deployment.run({"AUTO"}, stop) : deployment.runCommand({"export"}, stop);
    ASSERT_TRUE(first.finished) << first.standardError;
    EXPECT_EQ(first.crashed, c.killed) << first.standardError;
    if (!c.killed) EXPECT_EQ(first.exitCode, c.exitCode) << first.standardError;

    const auto second = deployment.runCommand({"export"});
    ASSERT_TRUE(second.finished);
    EXPECT_FALSE(second.crashed);
    EXPECT_EQ(second.exitCode, 0) << second.standardError;
    const std::string clocks = testing_support::readFile(deployment.clockPath());
    EXPECT_EQ(clocks.size(), std::string("earlier line\r\n").size() + everyLine().size());
    EXPECT_TRUE(clocks == "earlier line\r\n" + everyLine()) << "lost or repeated clockings";
    EXPECT_EQ(deployment.lastId(), 1000 + kEvents);
    EXPECT_FALSE(testing_support::fileExists(clockferry::journalPathFor(deployment.settingsPath())));
}

INSTANTIATE_TEST_SUITE_P(
    Points, StoppedRun,
    ::testing::Values(StopCase{"KilledAfterTheJournal", "export-begun", true, 0},
                      StopCase{"KilledWhileWritingLines", "clock-lines-written", true, 0},
                      StopCase{"KilledWithEveryLineOnDisk", "export-lines-synced", true, 0},
                      StopCase{"KilledWhenPrepared", "export-prepared", true, 0},
                      StopCase{"KilledRightAfterLastId", "export-last-id-stored", true, 0},
                      StopCase{"KilledAfterTheJournalWentAway", "export-journal-removed", true, 0},
                      StopCase{"TerminatedWhileWritingLines", "clock-lines-written:15", false, 128 + SIGTERM},
                      StopCase{"InterruptedAfterTheJournal", "export-begun:2", false, 128 + SIGINT},
                      StopCase{"HungUpAfterTheJournal", "export-begun:1", false, 128 + SIGHUP},
                      StopCase{"WindowTerminatedWhileWritingLines", "clock-lines-written:15", false, 128 + SIGTERM,
                               true},
                      StopCase{"WindowInterruptedAfterTheJournal", "export-begun:2", false, 128 + SIGINT, true},
                      StopCase{"WindowHungUpAfterTheJournal", "export-begun:1", false, 128 + SIGHUP, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file-size limit that the clock file reaches part way: the write fails, the run is undone
// and says so, and the program ends with the status of a file that cannot be written
// instead of being killed by SIGXFSZ without a word.
TEST(FileSizeLimit, IsAWriteErrorThatUndoesTheRun) {
    ClockferryDeployment deployment(kEvents);
    testing_support::writeFile(deployment.clockPath(), "earlier line\r\n");
    const auto end = deployment.runCommandWithFileSizeLimit(everyLine().size() / 2, {"export"});
    ASSERT_TRUE(end.finished) << end.standardError;
    EXPECT_FALSE(end.crashed) << end.standardError;
    EXPECT_EQ(end.exitCode, 5) << end.standardError;
    EXPECT_NE(end.standardError.find(deployment.clockPath()), std::string::npos) << end.standardError;
    EXPECT_NE(end.standardError.find("0 lines kept ("), std::string::npos) << end.standardError;
    EXPECT_EQ(testing_support::readFile(deployment.clockPath()), "earlier line\r\n");
    EXPECT_EQ(deployment.lastId(), 1000);
}

// Whatever umask the program is started with, no file it makes is writable by other
// accounts: the settings (whose Punch Loader path Clockferry starts), the clock file, the
// error file and the lock.
TEST(FileModes, NothingTheProgramMakesIsWritableByOthers) {
    ClockferryDeployment deployment(3);
    const auto exported = deployment.runCommandWithOpenUmask({"export"});
    ASSERT_TRUE(exported.finished) << exported.standardError;
    EXPECT_EQ(exported.exitCode, 0) << exported.standardError;
    for (const std::string name : {"Clocks.dat", "Error.txt", "Clockferry.INI.lock"}) {
        const std::string path = deployment.folder() + name;
        ASSERT_TRUE(testing_support::fileExists(path)) << path;
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_write,
                  std::filesystem::perms::none)
            << path;
    }
}

// Without readers the run is refused, after writing its keys back into a new file.
TEST(FileModes, ANewSettingsFileIsNotWritableByOthers) {
    ClockferryDeployment deployment(3);
    std::filesystem::remove(deployment.settingsPath());
    const auto end = deployment.runCommandWithOpenUmask({"export"});
    ASSERT_TRUE(end.finished) << end.standardError;
    EXPECT_EQ(end.exitCode, 2) << end.standardError;
    ASSERT_TRUE(testing_support::fileExists(deployment.settingsPath()));
    EXPECT_EQ(std::filesystem::status(deployment.settingsPath()).permissions() & std::filesystem::perms::others_write,
              std::filesystem::perms::none);
}

TEST(TerminationRequest, EndsAnIdleTimedProgramAtOnce) {
    ClockferryDeployment deployment(3);
    QProcess clockferry;
    deployment.start(clockferry, {"TIMED"});
    // The first run is done once "Last ID" has moved; the program then counts down.
    ASSERT_TRUE(testing_support::waitFor([&] { return deployment.lastId() == 1003; }));
    ::kill(static_cast<pid_t>(clockferry.processId()), SIGTERM);
    ASSERT_TRUE(clockferry.waitForFinished(10000)) << "SIGTERM did not end the program";
    EXPECT_EQ(clockferry.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(clockferry.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(testing_support::readFile(deployment.clockPath()),
              ClockferryDeployment::lineOf(0) + ClockferryDeployment::lineOf(1) + ClockferryDeployment::lineOf(2));
}

}  // namespace
