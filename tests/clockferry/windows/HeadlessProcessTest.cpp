// The real Clockferry started as a scheduler starts it, without a display: no failure waits
// for a click, every outcome has its exit status, and each AUTO or TIMED run leaves one line
// on standard error.
#include "clockferry/run/ExportRun.h"
#include "platform/FileLock.h"
#include "tests/clockferry/windows/ClockferryDeployment.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include "common/RunHistory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using clockferry_test::ClockferryDeployment;

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". The part must not be empty.
int count(const std::string& text, const std::string& part) {
    int found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// One way for an unattended AUTO run to end. The arrange step spoils or changes a working
// deployment before the program starts; nullptr leaves it as it is. The texts may stand anywhere
// in standard error, in any order.
struct HeadlessCase {
    const char* name;
    std::function<void(ClockferryDeployment&)> arrange;
    int exitCode;
    std::vector<std::string> inStandardError;
};
// Lets a failing test print the case's name instead of the raw bytes of the struct.
void PrintTo(const HeadlessCase& c, std::ostream* os) { *os << c.name; }

class HeadlessAuto : public ::testing::TestWithParam<HeadlessCase> {};

TEST_P(HeadlessAuto, EndsWithinSecondsWithItsStatusAndItsLine) {
    const HeadlessCase& c = GetParam();
    ClockferryDeployment deployment(3);
    // The arrange step runs after the deployment is built, since it edits that deployment's
    // settings and folders. The limit of 20000 ms turns a run that waits for a click into a
    // failure instead of a hung test.
    if (c.arrange) c.arrange(deployment);
    // No QT_QPA_PLATFORM either: the program finds out by itself that there is no display.
    const auto end = deployment.run({"AUTO"}, {{"QT_QPA_PLATFORM", ""}}, 20000);
    ASSERT_TRUE(end.finished) << "Clockferry AUTO waited for something: " << end.standardError;
    EXPECT_FALSE(end.crashed);
    EXPECT_EQ(end.exitCode, c.exitCode) << end.standardError;
    for (const auto& text : c.inStandardError) {
        EXPECT_NE(end.standardError.find(text), std::string::npos) << end.standardError;
    }
    // Every run, refused ones too, leaves its line with the status it ends with.
    EXPECT_NE(end.standardError.find("Clockferry: Clockferry AUTO: "), std::string::npos) << end.standardError;
    // The same number is checked three times, as the process's status, in the line and in the
    // history, so the three cannot drift apart.
    EXPECT_NE(end.standardError.find("(exit status " + std::to_string(c.exitCode) + ")"), std::string::npos)
        << end.standardError;
    // And its entry in the run history beside the settings.
    const auto history = common::readRunHistory(common::runHistoryPathFor(deployment.settingsPath()));
    // Must stop here when the history is empty, because the next lines index its first entry. The
    // deployment is new, so the single run accounts for the single entry.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].mode, "AUTO");
    EXPECT_EQ(history[0].exitStatus, c.exitCode);
    // Equal positions mean that the history line begins exactly where the run line begins after
    // its "Clockferry: " prefix, and that its whole text is in standard error. The earlier check
    // for that prefix keeps two failed searches from passing as equal.
    EXPECT_EQ(end.standardError.find(history[0].line), end.standardError.find("Clockferry AUTO: "));
}

// Each deployment has three events and starts at Last ID 1000, so a run that reads them all moves
// it to 1003. The statuses here are 0 for a completed run, 1 for a Punch Loader failure, 2 for a
// setting that cannot be used, 3 for a database that cannot be opened, 5 for a file that cannot be
// written and 6 for a lock held elsewhere.
const HeadlessCase kHeadlessCases[] = {
    HeadlessCase{"Completed",
                 nullptr,
                 0,
                 {"Clockferry: Clockferry AUTO: new clockings; rows read 3; lines exported 3; Last ID 1000 -> 1003; "
                  "Punch Loader not started; "}},
    // Its clockings are read and give no line, as the reader setup means; the line says so.
    HeadlessCase{"ReaderWithoutDirection",
                 [](ClockferryDeployment& d) { platform::IniFile(d.settingsPath()).writeString("Readers", "542", ""); },
                 0,
                 {"rows read 3; lines exported 0; Last ID 1000 -> 1003; ",
                  "reader 542 has no direction: 3 clockings skipped; "}},
    HeadlessCase{"NoConnectionString",
                 [](ClockferryDeployment& d) { std::filesystem::remove_all(d.registryRoot()); },
                 2,
                 {"Clockferry: Error: no BioStar connection string is stored (Cannot open folder \"",
                  "refused: a setting cannot be used (exit status 2)"}},
    HeadlessCase{"NoReader",
                 [](ClockferryDeployment& d) { platform::IniFile(d.settingsPath()).eraseSection("Readers"); },
                 2,
                 {"Clockferry: Error: You have to setup at least one reader"}},
    HeadlessCase{
        "LastIdNotANumber",
        [](ClockferryDeployment& d) { platform::IniFile(d.settingsPath()).writeString("Data File", "Last ID", "12x"); },
        2,
        {"The setting \"Last ID\" holds \"12x\""}},
    HeadlessCase{"BioStarUnreachable",
                 [](ClockferryDeployment& d) {
                     // A connection string is stored, so the settings check passes and the failure
                     // comes only when the database is opened: status 3, not 2.
                     common::writeConnectionString(d.registryRoot(), "DRIVER={No Such Driver};DATABASE=x");
                 },
                 3,
                 {"Clockferry: Error: Error opening database ["}},
    // The options the program adds reach the driver past a braced password: the missing
    // file is named, not made.
    HeadlessCase{"MissingBioStarFileBehindABracedPassword",
                 [](ClockferryDeployment& d) {
                     // Inside ODBC braces a semicolon belongs to the value and "}}" stands for one
                     // "}", so the password is "Se;c}ret". Cutting the string at that semicolon
                     // would garble whatever follows it.
                     common::writeConnectionString(d.registryRoot(), "Driver=SQLite3;Database=" + d.registryRoot() +
                                                                         "/Missing.db;PWD={Se;c}}ret}");
                 },
                 3,
                 {"Missing.db", "ended early: BioStar cannot be opened"}},
    HeadlessCase{"ClockFileCannotBeWritten",
                 [](ClockferryDeployment& d) {
                     // The folder does not exist, so the clock file cannot be created, although
                     // the settings and the database are in order.
                     platform::IniFile(d.settingsPath()).writeString("Output File", "Path", "/nonexistent/Clocks.dat");
                 },
                 5,
                 {"Cannot write file \"/nonexistent/Clocks.dat\": No such file or directory"}},
    // The clockings stay exported; the program ends with Punch Loader's failure, not 0.
    HeadlessCase{"PunchLoaderMissing",
                 [](ClockferryDeployment& d) {
                     // Both keys are needed: the switch turns Punch Loader on, and the path names
                     // a file that does not exist, so starting it fails after the export is saved.
                     platform::IniFile ini(d.settingsPath());
                     ini.writeBool("Interface", "Run Punch Loader", true);
                     ini.writeString("Interface", "Punch Loader path", d.folder() + "Missing");
                 },
                 1,
                 {"Clockferry: Error: Punch Loader \"", "Missing\" could not be started: No such file or directory.",
                  "lines exported 3; Last ID 1000 -> 1003; Punch Loader could not be started: No such file or "
                  "directory; ",
                  "exported, but Punch Loader failed; the clockings stay exported (exit status 1)"}},
    HeadlessCase{"PunchLoaderKilled",
                 [](ClockferryDeployment& d) {
                     // In the script "$$" is the shell's own process number, so the loader kills
                     // itself. It has to be executable, or the case would test a failed start
                     // instead of a death by signal.
                     testing_support::writeFile(d.folder() + "loader.sh", "#!/bin/sh\nkill -KILL $$\n");
                     ::chmod((d.folder() + "loader.sh").c_str(), 0755);
                     platform::IniFile ini(d.settingsPath());
                     ini.writeBool("Interface", "Run Punch Loader", true);
                     ini.writeString("Interface", "Punch Loader path", d.folder() + "loader.sh");
                 },
                 1,
                 {"loader.sh\" was ended by signal 9 (Killed).",
                  "Last ID 1000 -> 1003; Punch Loader started, ended by signal 9 (Killed); "}},
    HeadlessCase{"AnotherRunHoldsTheLock",
                 [](ClockferryDeployment& d) {
                     // Held by a child that lives until the test's folder goes away.
                     const std::string lock = clockferry::runLockPathFor(d.settingsPath());
                     // A separate process holds the lock, as a second Clockferry would. It leaves
                     // through _exit, so it does not run the destructors of objects copied from
                     // the parent, such as the deployment, nor return into the test runner.
                     if (::fork() == 0) {
                         const platform::FileLock held = platform::FileLock::tryAcquire(lock, "Clockferry");
                         // Written after the attempt to take the lock, so the marker tells the
                         // parent that the attempt is over.
                         testing_support::writeFile(lock + ".held", "");
                         // Looks once a second for the lock file and gives up after 600 rounds,
                         // about ten minutes, so a folder left behind does not keep the child
                         // alive for good.
                         for (int i = 0; i < 600 && testing_support::fileExists(lock); ++i) ::sleep(1);
                         ::_exit(0);
                     }
                     // Without this wait the program could start before the child has the lock and
                     // complete with status 0.
                     testing_support::waitForFile(lock + ".held");
                 },
                 6,
                 {"Another export is running with the settings file"}}};

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Outcomes, HeadlessAuto, ::testing::ValuesIn(kHeadlessCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessAuto, ASettingsFolderThisAccountMayOnlyReadIsAnErrorNotADialog) {
    if (!testing_support::fileExists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    ClockferryDeployment deployment(3);
    // Must come before the run, which then uses an account without root's rights; root would pass
    // the folder permissions set below. The settings file is opened to everyone so that the
    // registry folder is the obstacle being tested.
    deployment.runUnprivileged();
    ::chmod(deployment.settingsPath().c_str(), 0666);
    // The registry folder is readable by everyone but writable by root alone.
    ::chmod(deployment.registryRoot().c_str(), 0755);
    const auto end = deployment.run({"AUTO"}, {}, 20000);
    ASSERT_TRUE(end.finished) << end.standardError;
    EXPECT_EQ(end.exitCode, 2) << end.standardError;
    // The message has to name a path in the registry folder, which shows that the status 2 comes
    // from there and not from another setting.
    EXPECT_NE(end.standardError.find("no BioStar connection string can be read: Cannot write file \"" +
                                     deployment.registryRoot()),
              std::string::npos)
        << end.standardError;
}

TEST(HeadlessTimed, AFailedRunIsLoggedAndTheCountdownGoesOn) {
    ClockferryDeployment deployment(3);
    platform::IniFile(deployment.settingsPath()).writeString("Output File", "Path", "/nonexistent/Clocks.dat");
    // A short countdown, so that the second failed run comes within the time this test waits.
    platform::IniFile(deployment.settingsPath()).writeInteger("Auto Download", "Delay", 1);
    QProcess clockferry;
    deployment.start(clockferry, {"TIMED"});
    // Two failed runs, one countdown apart, and still running.
    std::string standardError;
    // Waits at most about ten seconds, in 100 rounds of up to 100 ms. The output is gathered and
    // counted as a whole, because a line can arrive split over two reads.
    for (int i = 0; i < 100 && count(standardError, "ended early: a file cannot be written") < 2; ++i) {
        clockferry.waitForReadyRead(100);
        standardError += clockferry.readAllStandardError().toStdString();
    }
    EXPECT_EQ(count(standardError, "ended early: a file cannot be written"), 2) << standardError;
    // Here false is the good result: the program was still running after 2.5 seconds.
    EXPECT_FALSE(clockferry.waitForFinished(2500)) << "a failed TIMED run ended the program";
    ::kill(static_cast<pid_t>(clockferry.processId()), SIGTERM);
    // SIGTERM is the way out of the endless countdown, and the status 128 + 15 = 143 shows that
    // the program handled the signal itself.
    ASSERT_TRUE(clockferry.waitForFinished(10000));
    EXPECT_EQ(clockferry.exitCode(), 128 + SIGTERM);
}

TEST(HeadlessOverlap, TwoAutoRunsAtOnceExportEveryClockingOnce) {
    // Many events make the first run long enough for the second to have a real chance of
    // overlapping it.
    ClockferryDeployment deployment(20000);
    QProcess first, second;
    deployment.start(first, {"AUTO"});
    deployment.start(second, {"AUTO"});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    // Both may end with 0 when they ran in turn: the second then starts from Last ID 21000 and has
    // nothing to add. Two refusals would also pass this check, but would leave the clock file
    // without the expected lines.
    const std::vector<int> codes{first.exitCode(), second.exitCode()};
    // Either the second found the first holding the lock, or they ran one after the other.
    for (int code : codes) EXPECT_TRUE(code == 0 || code == 6) << code;
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += ClockferryDeployment::lineOf(i);
    // Compared inside EXPECT_TRUE so that a failure does not print 20000 lines twice. Equality
    // covers loss, repetition and order at once.
    EXPECT_TRUE(testing_support::readFile(deployment.clockPath()) == expected) << "lost or repeated clockings";
    // 1000 at the start plus 20000 events.
    EXPECT_EQ(deployment.lastId(), 21000);
}

}  // namespace
