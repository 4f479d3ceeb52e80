// `clockferry check` on a deployment of its own: a good site passes every check with status
// 0; each broken setting gives its failing line and the status the export would end with;
// and whatever it finds, not a byte of the program folder, the registry folder or BioStar
// changes, and no file appears.
#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "tests/clockferry/windows/ClockferryDeployment.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using clockferry_test::ClockferryDeployment;
using clockferry_test::ProgramEnd;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The snapshot spans the program folder, the registry folder and the BioStar database, so a file
// that appears in either folder is noticed as well as one that changes.
testing_support::FolderSnapshot siteOf(ClockferryDeployment& deployment) {
    return testing_support::snapshotOf({deployment.folder(), deployment.registryRoot(), deployment.bioStar().path()});
}

// Punch Loader is on and names the program installed beside Clockferry.
void startPunchLoaderAfterRuns(ClockferryDeployment& deployment) {
    platform::IniFile ini(deployment.settingsPath());
    ini.writeString("Interface", "Run Punch Loader", "1");
    // The folder is joined to the name without a separator, so it has to end in one. The path is
    // set explicitly, which lets a later case overwrite it with one that leads nowhere.
    ini.writeString("Interface", "Punch Loader path", deployment.folder() + "Punchloader");
}

// Tests in this file run the check through here, so each also proves that nothing was touched. The
// checks inside are not fatal ones, because GoogleTest allows those only in functions that return
// void.
ProgramEnd checkUnchanged(ClockferryDeployment& deployment, const QStringList& arguments = {"check"}) {
    const testing_support::FolderSnapshot before = siteOf(deployment);
    // The limit of 30 seconds matters for the FIFO cases: opening a FIFO for writing normally
    // blocks until somebody reads from it, so a check that simply tried the clock file would hang.
    const ProgramEnd end = deployment.runCommand(arguments, {}, 30000);
    EXPECT_TRUE(end.finished) << "still running after 30 s";
    EXPECT_EQ(siteOf(deployment), before) << "check changed a file or left one behind";
    return end;
}

TEST(Check, AGoodSitePassesEveryCheckAndChangesNothing) {
    ClockferryDeployment deployment(3);
    startPunchLoaderAfterRuns(deployment);
    const ProgramEnd end = checkUnchanged(deployment);
    EXPECT_EQ(end.exitCode, 0) << end.standardOutput << end.standardError;
    EXPECT_FALSE(contains(end.standardOutput, "FAILED")) << end.standardOutput;
    EXPECT_TRUE(contains(end.standardOutput, "ok      Readers: 1 reader set up: 542\n")) << end.standardOutput;
    EXPECT_TRUE(contains(end.standardOutput, "ok      BioStar statement: ")) << end.standardOutput;
    EXPECT_TRUE(contains(end.standardOutput, "ok      Punch Loader: \"" + deployment.folder() + "Punchloader\""))
        << end.standardOutput;
    EXPECT_TRUE(contains(end.standardOutput, "info    Export in progress: none\n")) << end.standardOutput;
    // The line break before the summary pins it to a line of its own, and nothing may follow it.
    EXPECT_TRUE(end.standardOutput.ends_with("\nAll checks passed\n")) << end.standardOutput;
}

struct BrokenSite {
    const char* name;
    std::function<void(ClockferryDeployment&)> breakIt;
    int exitCode;
    std::string failedLine;  // the start of the first FAILED line
    // Set for a case that depends on file permissions. Root may write to a folder whatever its
    // mode says, so such a case would pass the check unless the command runs under a lesser
    // account.
    bool unprivileged = false;
};
void PrintTo(const BrokenSite& c, std::ostream* os) { *os << c.name; }

class CheckOfABrokenSite : public ::testing::TestWithParam<BrokenSite> {};

TEST_P(CheckOfABrokenSite, NamesWhatIsWrongWithTheRunsStatusAndChangesNothing) {
    const BrokenSite& c = GetParam();
    if (c.unprivileged && !testing_support::fileExists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
    ClockferryDeployment deployment(3);
    startPunchLoaderAfterRuns(deployment);
    // The site is broken after it has been made good, Punch Loader included, so that the fault
    // under test is the one that shows. A case may overwrite what the set-up wrote.
    c.breakIt(deployment);
    if (c.unprivileged) {
        deployment.runUnprivileged();
        // Only what the case breaks is out of the unprivileged account's reach.
        for (const std::string& path :
             {deployment.registryRoot(), deployment.settingsPath(), deployment.bioStar().path()}) {
            // The settings, the registry folder and BioStar are opened to everyone, or the
            // unprivileged account could fail on one of them first. The program folder is not in
            // the list, so the "locked" folder made there keeps its restricted mode.
            std::filesystem::permissions(path, std::filesystem::perms::all);
            // The settings path is a plain file, and a directory iterator throws when given one.
            // Its own permissions are already set by the line above, so there is nothing more to
            // do for it.
            if (!std::filesystem::is_directory(path)) continue;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
        }
    }
    const ProgramEnd end = checkUnchanged(deployment);
    EXPECT_EQ(end.exitCode, c.exitCode) << end.standardOutput << end.standardError;
    const std::size_t failed = end.standardOutput.find("FAILED  ");
    // This has to be fatal: with no failing line the position is npos, and taking a substring from
    // there would throw instead of showing the output.
    ASSERT_NE(failed, std::string::npos) << end.standardOutput;
    EXPECT_EQ(end.standardOutput.substr(failed, c.failedLine.size()), c.failedLine) << end.standardOutput;
    // Either wording is accepted because a broken setting may make more than one check fail. The
    // status in the summary must agree with the one the process ended with.
    EXPECT_TRUE(contains(end.standardOutput, "check failed (exit status " + std::to_string(c.exitCode) + ")\n") ||
                contains(end.standardOutput, "checks failed (exit status " + std::to_string(c.exitCode) + ")\n"))
        << end.standardOutput;
}

void setClockFile(ClockferryDeployment& deployment, const std::string& path) {
    platform::IniFile(deployment.settingsPath()).writeString("Output File", "Path", path);
}

// The cases fall into groups by status: 2 for settings that are missing or unusable, 3 for a
// BioStar that cannot be opened or queried, 5 for a clock file that cannot be written and 1 for a
// Punch Loader that cannot be started.
INSTANTIATE_TEST_SUITE_P(
    Sites, CheckOfABrokenSite,
    ::testing::Values(
        BrokenSite{
            "NoReaders",
            [](ClockferryDeployment& d) {
                // Replacing the whole file drops the readers and also the Punch Loader settings
                // made by the set-up, while Last ID stays valid, so the missing readers are what
                // fails.
                testing_support::writeFile(d.settingsPath(), "[Data File]\r\nLast ID=1000\r\n");
            },
            2, "FAILED  Readers: You have to setup at least one reader; set them up with `clockferry readers --set"},
        BrokenSite{
            "AReaderNumberThatCannotEnterTheStatement",
            [](ClockferryDeployment& d) { platform::IniFile(d.settingsPath()).writeString("Readers", "542)--", "IN"); },
            2, "FAILED  Readers: The section \"Readers\" holds the reader number \"542)--\""},
        BrokenSite{
            "AnEventCodeThatCannotEnterTheStatement",
            [](ClockferryDeployment& d) {
                // The value starts with two good codes, 43 and 44, and goes on as SQL. It is
                // refused as a whole and quoted in full, not cut down to the part that could be
                // used.
                platform::IniFile(d.settingsPath()).writeString("Event Codes", "Events to process", "43,44 OR 1=1");
            },
            2, "FAILED  Event codes: The setting \"Events to process\" holds \"43,44 OR 1=1\""},
        BrokenSite{"ALastIdBeyond32Bits",
                   [](ClockferryDeployment& d) {
                       // 4294967296 is 2^32, one more than the highest number `set-last-id` is
                       // shown to accept, so this case marks the upper limit from the other side.
                       platform::IniFile(d.settingsPath()).writeString("Data File", "Last ID", "4294967296");
                   },
                   2, "FAILED  Last ID and event code list: The setting \"Last ID\" holds \"4294967296\""},
        BrokenSite{"NoConnectionString", [](ClockferryDeployment& d) { std::filesystem::remove_all(d.registryRoot()); },
                   2, "FAILED  BioStar connection string: no BioStar connection string is stored"},
        BrokenSite{"AConnectionStringThatDoesNotOpen",
                   [](ClockferryDeployment& d) {
                       // A string is stored here and can be read, but its database does not exist.
                       // That makes it a failure of BioStar with status 3, unlike the case before
                       // it, where no string is stored and the status is 2.
                       common::writeConnectionString(d.registryRoot(),
                                                     "Driver=SQLite3;Database=" + d.folder() + "Missing.db;");
                   },
                   3, "FAILED  BioStar: Error opening database ["},
        BrokenSite{"ABioStarWithoutTheEventTable",
                   [](ClockferryDeployment& d) { d.bioStar().execute("DROP TABLE TB_EVENT_LOG"); }, 3,
                   "FAILED  BioStar statement: "},
        BrokenSite{"AClockFileFolderThatIsNotThere",
                   [](ClockferryDeployment& d) { setClockFile(d, d.folder() + "missing/Clocks.dat"); }, 5,
                   "FAILED  Clock file: Cannot write file \""},
        BrokenSite{"AClockFileThatIsAFifo",
                   [](ClockferryDeployment& d) { ASSERT_EQ(::mkfifo(d.clockPath().c_str(), 0666), 0); }, 5,
                   "FAILED  Clock file: Cannot write file \""},
        BrokenSite{"AClockFileFolderThisAccountMayNotWrite",
                   [](ClockferryDeployment& d) {
                       std::filesystem::create_directories(d.folder() + "locked");
                       // These permissions amount to mode 0755: the owner may write, others may
                       // enter and list. The unprivileged account can therefore reach the folder
                       // but cannot create the clock file in it.
                       std::filesystem::permissions(d.folder() + "locked", std::filesystem::perms::owner_all |
                                                                               std::filesystem::perms::group_read |
                                                                               std::filesystem::perms::group_exec |
                                                                               std::filesystem::perms::others_read |
                                                                               std::filesystem::perms::others_exec);
                       setClockFile(d, d.folder() + "locked/Clocks.dat");
                   },
                   5, "FAILED  Clock file: Cannot write file \"", true},
        BrokenSite{"PunchLoaderOnButMissing",
                   [](ClockferryDeployment& d) {
                       platform::IniFile(d.settingsPath())
                           .writeString("Interface", "Punch Loader path", d.folder() + "Missing");
                   },
                   1, "FAILED  Punch Loader: Cannot start \""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Check, TheFailingLinesNameTheReason) {
    ClockferryDeployment deployment(3);
    ASSERT_EQ(::mkfifo(deployment.clockPath().c_str(), 0666), 0);
    const ProgramEnd end = checkUnchanged(deployment);
    EXPECT_TRUE(contains(end.standardOutput, "it is not a regular file (a FIFO")) << end.standardOutput;
    // The site has no clock file path of its own and uses the default, yet the message still names
    // the setting, so the reader learns where to change it.
    EXPECT_TRUE(contains(end.standardOutput, "\"Path\" of [Output File]")) << end.standardOutput;
}

TEST(Check, APasswordInTheConnectionStringIsNeverShown) {
    ClockferryDeployment deployment(3);
    // The database is missing on purpose: a failed opening puts an error text into the output, and
    // that text is a likely place for the connection string, password included, to be repeated.
    // Both output forms are tried.
    common::writeConnectionString(deployment.registryRoot(),
                                  "Driver=SQLite3;Database=" + deployment.folder() + "Missing.db;PWD=Se3cr3t;");
    for (const QStringList& arguments : {QStringList{"check"}, QStringList{"check", "--json"}}) {
        const ProgramEnd end = checkUnchanged(deployment, arguments);
        EXPECT_EQ(end.exitCode, 3) << end.standardOutput;
        EXPECT_FALSE(contains(end.standardOutput + end.standardError, "Se3cr3t")) << end.standardOutput;
    }
}

TEST(Check, AsJsonGivesEveryCheckWithItsResultAndTheStatus) {
    ClockferryDeployment deployment(3);
    testing_support::writeFile(deployment.settingsPath(), "[Data File]\r\nLast ID=1000\r\n");
    // The text form is run first on the same site so that the two can be compared below. Since
    // neither run may change anything, they see the same state and should report the same checks.
    const ProgramEnd lines = checkUnchanged(deployment);
    const ProgramEnd json = checkUnchanged(deployment, {"check", "--json"});
    EXPECT_EQ(json.exitCode, 2) << json.standardOutput;
    const std::string& out = json.standardOutput;
    EXPECT_TRUE(out.starts_with("{\"program\": \"clockferry\", \"checks\": [{\"name\": ")) << out;
    EXPECT_TRUE(out.ends_with("], \"passed\": false, \"exit_status\": 2}\n")) << out;
    EXPECT_TRUE(contains(out, "{\"name\": \"Readers\", \"result\": \"failed\", \"detail\": \"You have to setup"))
        << out;
    EXPECT_TRUE(contains(out, "\"result\": \"info\"")) << out;
    // One object per line of the text form, its summary aside.
    const auto count = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    // The text form ends with a summary line, which has no object of its own in the JSON: ten
    // checks would give eleven line ends and ten names.
    EXPECT_EQ(count(out, "{\"name\": "), count(lines.standardOutput, "\n") - 1) << out << lines.standardOutput;
}

}  // namespace
