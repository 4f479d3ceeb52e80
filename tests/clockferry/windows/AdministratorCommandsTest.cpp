// The administrator's words of the real `clockferry` command on a deployment of its own: the
// connection string from standard input, stored sealed and used by the next export; a dry
// run that writes nothing; "Last ID" set under the export lock; the settings listed with
// where they came from.
#include "clockferry/run/ExportJournal.h"
#include "clockferry/run/ExportRun.h"
#include "common/BioStarConnectionString.h"
#include "tests/clockferry/windows/ClockferryDeployment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

using clockferry_test::ClockferryDeployment;
using clockferry_test::holdTheExportLock;
using testing_support::fileExists;
using testing_support::readFile;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The files a run writes, as bytes; a file that is not there reads as nothing.
struct RunFiles {
    // A missing file is held as nullopt and an empty one as an empty string, so the comparison
    // tells a file that was deleted, created or emptied from one left alone. The three are
    // compared byte for byte.
    std::optional<std::string> settings, clocks, journal;
    bool operator==(const RunFiles&) const = default;
};

std::optional<std::string> contentOf(const std::string& path) {
    return fileExists(path) ? std::optional(readFile(path)) : std::nullopt;
}

RunFiles runFilesOf(const ClockferryDeployment& deployment) {
    return {contentOf(deployment.settingsPath()), contentOf(deployment.clockPath()),
            contentOf(clockferry::journalPathFor(deployment.settingsPath()))};
}

// Leaves the state of an export killed with every line on disk and its journal prepared,
// but "Last ID" not yet stored: the next run under the lock rolls it back.
void leaveAnUnfinishedExport(ClockferryDeployment& deployment) {
    // The clock file gets a line of its own before the export starts, so that a rollback can be
    // told from a deletion: once the killed run is undone, the file must hold exactly this line
    // again.
    testing_support::writeFile(deployment.clockPath(), "earlier line\r\n");
    // The environment variable makes the command end at the named point, which is seen as a crash
    // and not as an exit status. Last ID keeps its old value, so the same rows still count as new
    // afterwards.
    const auto killed = deployment.runCommand({"export"}, {{"CLOCKFERRY_STOP_AT", "export-prepared"}});
    // A fatal assertion returns from this helper and not from the test that called it, so after a
    // failure here the calling test still runs on and may report more failures that follow from
    // this one.
    ASSERT_TRUE(killed.crashed) << killed.standardError;
    ASSERT_TRUE(fileExists(clockferry::journalPathFor(deployment.settingsPath())));
}

TEST(SetConnection, StoresTheStringSealedAndTheNextExportUsesIt) {
    ClockferryDeployment deployment(3);
    // The deployment comes with a connection string already stored. Removing the registry folder
    // makes sure that the export at the end can get its string from nowhere but this command,
    // which has to create the folder again.
    std::filesystem::remove_all(deployment.registryRoot());
    // Braces quote a value in an ODBC connection string, so the semicolon inside belongs to the
    // password. Code that split at every semicolon would take the password for "{Se" and let
    // "cr3t};" through, which is why the checks below look for "cr3t".
    const std::string connectionString = deployment.bioStar().connectionString() + "PWD={Se;cr3t};";
    // The line ending closes the input and is no part of the string: the value read back below has
    // to equal the string without its "\r\n".
    const auto stored = deployment.runCommandWithInput({"set-connection"}, connectionString + "\r\n");
    ASSERT_TRUE(stored.finished);
    EXPECT_EQ(stored.exitCode, 0) << stored.standardError;
    EXPECT_TRUE(contains(stored.standardOutput, "Stored the BioStar connection string sealed in \""))
        << stored.standardOutput;
    EXPECT_TRUE(contains(stored.standardOutput, "(tested: it opens)")) << stored.standardOutput;
    EXPECT_FALSE(contains(stored.standardOutput + stored.standardError, "cr3t")) << "the password was shown";
    EXPECT_EQ(common::readConnectionString(deployment.registryRoot()), connectionString);
    // The key file is read raw here, past the function that unseals the string, since the check is
    // about the bytes on disk.
    const std::string keyFile = *common::connectionStringKeyFile(deployment.registryRoot());
    EXPECT_FALSE(contains(readFile(keyFile), "cr3t")) << "stored in the clear";

    const auto exported = deployment.runCommand({"export"});
    EXPECT_EQ(exported.exitCode, 0) << exported.standardError;
    EXPECT_EQ(readFile(deployment.clockPath()),
              ClockferryDeployment::lineOf(0) + ClockferryDeployment::lineOf(1) + ClockferryDeployment::lineOf(2));
    // The deployment starts at Last ID 1000 with three events waiting, so exporting them moves it
    // to 1000 + 3 = 1003.
    EXPECT_EQ(deployment.lastId(), 1003);
}

TEST(SetConnection, AStringThatDoesNotOpenIsStoredOnlyUntested) {
    ClockferryDeployment deployment(3);
    const std::string keyFile = *common::connectionStringKeyFile(deployment.registryRoot());
    // The bytes of the key file are kept from before the first attempt, because a refused string
    // must leave the working one in place and not merely report an error.
    const std::string before = readFile(keyFile);
    const std::string missing = "Driver=SQLite3;Database=" + deployment.folder() + "Missing.db;";

    const auto refused = deployment.runCommandWithInput({"set-connection"}, missing + "\n");
    EXPECT_EQ(refused.exitCode, 3) << refused.standardError;
    EXPECT_TRUE(contains(refused.standardError, "Clockferry: Error: The BioStar connection string was not stored"))
        << refused.standardError;
    EXPECT_TRUE(contains(refused.standardError, "Missing.db")) << refused.standardError;
    EXPECT_EQ(readFile(keyFile), before);
    // SQLite by default creates a database file that is not there when it is opened, so testing
    // the string could itself leave an empty Missing.db behind, and a second test of the same
    // string would then succeed.
    EXPECT_FALSE(fileExists(deployment.folder() + "Missing.db"));

    // The same string that was refused above is taken when the test is skipped, which shows that
    // the refusal came from the failed opening and not from the form of the string.
    const auto untested = deployment.runCommandWithInput({"set-connection", "--no-test"}, missing + "\n");
    EXPECT_EQ(untested.exitCode, 0) << untested.standardError;
    EXPECT_TRUE(contains(untested.standardOutput, "(not tested)")) << untested.standardOutput;
    EXPECT_EQ(common::readConnectionString(deployment.registryRoot()), missing);
}

struct DryRunCase {
    const char* name;
    QStringList arguments;
    const char* reported;
};
// GoogleTest finds this function through the type of its argument and prints the name of the case
// in failure messages, in place of a dump of the struct's bytes.
void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.name; }

class DryRun : public ::testing::TestWithParam<DryRunCase> {};

// The settings file lacks keys a run writes back, Punch Loader is switched on and an
// unfinished export waits: a dry run changes none of it.
TEST_P(DryRun, ReportsWhatItWouldWriteAndLeavesEveryFileAsItWas) {
    const DryRunCase& c = GetParam();
    ClockferryDeployment deployment(3);
    // Punch Loader has to be on for the last check to mean anything: with it off, the missing
    // Punchloader.log would not show that the dry run held back from starting it.
    platform::IniFile(deployment.settingsPath()).writeString("Interface", "Run Punch Loader", "1");
    leaveAnUnfinishedExport(deployment);
    // The killed run belongs to the set-up and may have left an error file. Removing it means that
    // an Error.txt found at the end can only come from the dry run.
    std::filesystem::remove(deployment.folder() + "Error.txt");
    // Taken after the whole set-up, so the snapshot includes the prepared journal and the lines
    // the killed export left in the clock file. A dry run that settled that export would change
    // both and fail the comparison.
    const RunFiles before = runFilesOf(deployment);

    const auto end = deployment.runCommand(c.arguments);
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, c.reported)) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, "an unfinished export waits to be settled by the next run"))
        << end.standardError;
    EXPECT_TRUE(contains(end.standardError, "nothing written (exit status 0)")) << end.standardError;
    EXPECT_TRUE(runFilesOf(deployment) == before) << "a dry run wrote";
    EXPECT_FALSE(fileExists(deployment.folder() + "Error.txt"));
    EXPECT_FALSE(fileExists(deployment.folder() + "Punchloader.log"));
}

// The expected 129 bytes for 3 lines come to an average of 43 a line. The 14 bytes of "earlier
// line\r\n" already in the clock file are not counted, and the three rows are still new because
// the killed run did not store Last ID. The name of the case becomes the end of the test's name,
// so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DryRun,
    ::testing::Values(
        DryRunCase{"NewClockings",
                   {"export", "--dry-run"},
                   "Clockferry: Clockferry dry run: new clockings; rows read 3; lines it would write 3 (129 bytes) "
                   "to \""},
        DryRunCase{"DateRange",
                   {"export", "--from", "2010-01-01", "--to", "2010-01-02", "--dry-run"},
                   "Clockferry: Clockferry dry run: date range; rows read 3; lines it would write 3 (129 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test beside the parameterized suite of the same name: GoogleTest lists that one with its
// prefix, as "Kinds/DryRun", so the two do not clash.
TEST(DryRun, TellsTheLastIdItWouldStore) {
    ClockferryDeployment deployment(3);
    const auto newClockings = deployment.runCommand({"export", "--dry-run"});
    EXPECT_TRUE(contains(newClockings.standardError, "; Last ID 1000 -> 1003 would be stored; Punch Loader would not"))
        << newClockings.standardError;
    // A leap day is a day.
    const auto dateRange = deployment.runCommand({"export", "--dry-run", "--from", "2012-02-29", "--to", "2012-03-01"});
    // The range is valid but holds none of the deployment's events, which an export of 2010-01-01
    // to 2010-01-02 finds. An empty range is reported with zeros and is no error.
    EXPECT_TRUE(contains(dateRange.standardError, "rows read 0; lines it would write 0 (0 bytes)"))
        << dateRange.standardError;
    EXPECT_TRUE(contains(dateRange.standardError, "; Last ID 1000 would stay;")) << dateRange.standardError;
}

// Refused where the export itself would be refused, with the run's status.
TEST(DryRun, IsRefusedWhereTheExportWouldBe) {
    ClockferryDeployment deployment(3);
    platform::IniFile(deployment.settingsPath()).writeString("Output File", "Path", "/nonexistent/Clocks.dat");
    const auto notWritable = deployment.runCommand({"export", "--dry-run"});
    EXPECT_EQ(notWritable.exitCode, 5) << notWritable.standardError;
    EXPECT_TRUE(contains(notWritable.standardError,
                         "Clockferry: Error: Cannot write file \"/nonexistent/Clocks.dat\": No such file or directory"))
        << notWritable.standardError;
    EXPECT_TRUE(contains(notWritable.standardError, "refused: a file cannot be written (exit status 5)"))
        << notWritable.standardError;

    // The clock file path from the first half is still unusable, so this site has two faults.
    // Status 2 instead of 5 shows that the readers are checked before the clock file.
    platform::IniFile(deployment.settingsPath()).eraseSection("Readers");
    const auto noReader = deployment.runCommand({"export", "--dry-run"});
    EXPECT_EQ(noReader.exitCode, 2) << noReader.standardError;
    EXPECT_TRUE(contains(noReader.standardError, "Clockferry: Error: You have to setup at least one reader"))
        << noReader.standardError;
}

TEST(DateRangeExport, WritesTheDaysAndLeavesLastId) {
    ClockferryDeployment deployment(3);
    const auto end = deployment.runCommand({"export", "--from", "2010-01-01", "--to", "2010-01-02"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, "date range; rows read 3; lines exported 3; Last ID 1000 (unchanged)"))
        << end.standardError;
    EXPECT_EQ(readFile(deployment.clockPath()),
              ClockferryDeployment::lineOf(0) + ClockferryDeployment::lineOf(1) + ClockferryDeployment::lineOf(2));
    // The run wrote the same three lines as an export of new clockings would, but a date range
    // leaves Last ID at 1000, so those events still count as new for the next ordinary export.
    EXPECT_EQ(deployment.lastId(), 1000);
}

TEST(SetLastId, SettlesAnUnfinishedExportThenStoresTheNumber) {
    ClockferryDeployment deployment(3);
    leaveAnUnfinishedExport(deployment);
    // 4294967295 is 2^32 - 1, the highest number that fits in 32 bits. The old value in the answer
    // is 1000 and not 1003, because the killed export never got as far as storing its own.
    const auto end = deployment.runCommand({"set-last-id", "4294967295"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    // Searching backwards from position 0 can match nowhere but at the start, so a result of 0
    // means that the output begins with this text.
    EXPECT_EQ(end.standardOutput.rfind("Last ID 1000 -> 4294967295 (stored in \"", 0), 0u) << end.standardOutput;
    EXPECT_EQ(deployment.lastId(), 4294967295);
    // The unfinished run was undone, not left for the next export to undo over the new number.
    EXPECT_EQ(readFile(deployment.clockPath()), "earlier line\r\n");
    EXPECT_FALSE(fileExists(clockferry::journalPathFor(deployment.settingsPath())));
}

// A journal that makes no sense is left for someone to check, and the number stays.
TEST(SetLastId, IsRefusedWhenTheUnfinishedExportCannotBeSettled) {
    ClockferryDeployment deployment(3);
    const std::string journal = clockferry::journalPathFor(deployment.settingsPath());
    // The journal is written by hand in place of one from a killed run, so there is nothing in it
    // to roll back by. The command has to stop before it stores the number, and name the journal's
    // path in its error.
    testing_support::writeFile(journal, "not a journal\n");
    const auto end = deployment.runCommand({"set-last-id", "5"});
    EXPECT_EQ(end.exitCode, 1) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, "Clockferry: Error: ")) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, journal)) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, "Last ID was not changed.")) << end.standardError;
    EXPECT_EQ(deployment.lastId(), 1000);
    EXPECT_EQ(readFile(journal), "not a journal\n");
}

TEST(SetLastId, IsRefusedWhileAnotherProcessHoldsTheExportLock) {
    ClockferryDeployment deployment(3);
    holdTheExportLock(deployment);
    const std::string before = readFile(deployment.settingsPath());
    // The last argument is a time limit in milliseconds. A command that waited for the lock would
    // run past these 20 seconds and come back as not finished, which the next line tells apart
    // from a refusal with status 6.
    const auto end = deployment.runCommand({"set-last-id", "5"}, {}, 20000);
    ASSERT_TRUE(end.finished) << "set-last-id waited for the lock";
    EXPECT_EQ(end.exitCode, 6) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, "Clockferry: Error: Another export is running with the settings file"))
        << end.standardError;
    EXPECT_TRUE(contains(end.standardError, "(Clockferry, process ")) << end.standardError;
    EXPECT_EQ(readFile(deployment.settingsPath()), before);
}

TEST(ShowSettings, ListsEachSettingWithItsSourceAndChangesNothing) {
    ClockferryDeployment deployment(3);
    // The password is added to a string that is otherwise the deployment's own, so the listing has
    // something to hide. It is written before the snapshots below, which therefore hold the new
    // values.
    common::writeConnectionString(deployment.registryRoot(), deployment.bioStar().connectionString() + "PWD=s3cret;");
    platform::IniFile(deployment.settingsPath()).writeString("Interface", "Card Prefix", "9");
    const RunFiles before = runFilesOf(deployment);
    const std::string registryBefore = readFile(*common::connectionStringKeyFile(deployment.registryRoot()));

    const auto end = deployment.runCommand({"show-settings"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    const std::string& out = end.standardOutput;
    const std::string ini = "\"" + deployment.settingsPath() + "\"";
    // The lines are looked for one by one, so their order in the output is not fixed by this test.
    // A value from the settings file is followed by its section and key, a default by the key that
    // is absent. The last entry has no line end, which leaves the rest of the connection string
    // open.
    for (const std::string& line :
         {"Settings file: " + deployment.settingsPath() + " (the program folder)\n",
          "Registry folder: " + deployment.registryRoot() + " (the environment variable HKLM_ROOT)\n",
          "Run history: " + deployment.settingsPath() + ".history (beside the settings file)\n",
          "Reader 542: OUT (" + ini + " [Readers] 542)\n", "Card prefix: 9 (" + ini + " [Interface] Card Prefix)\n",
          "Last ID: 1000 (" + ini + " [Data File] Last ID)\n",
          "Event codes: 43,44,45,46,47,48,49,55,151 (default; no " + ini + " [Event Codes] Events to process)\n",
          "Clock file: " + deployment.clockPath() + " (default; no " + ini + " [Output File] Path)\n",
          "Delay (seconds): 3600 (default; no " + ini + " [Auto Download] Delay)\n",
          "Run Punch Loader: no (default; no " + ini + " [Interface] Run Punch Loader)\n",
          "Employee number field: sFieldValue1 (default; no " + ini + " [System] Employee Number Field Name)\n",
          std::string("BioStar connection string: Driver=SQLite3;")}) {
        EXPECT_TRUE(contains(out, line)) << "missing: " << line << "\n" << out;
    }
    EXPECT_FALSE(contains(out, "s3cret")) << out;
    EXPECT_TRUE(runFilesOf(deployment) == before) << "show-settings wrote";
    // The sealed connection string is compared separately, because the snapshot of the run's files
    // covers the settings, the clock file and the journal but not the registry folder.
    EXPECT_EQ(readFile(*common::connectionStringKeyFile(deployment.registryRoot())), registryBefore);
}

// `status` after a run that was interrupted (killed with its journal prepared) and while
// another export holds the lock: what is left and who holds it, seen without taking the lock.
TEST(Status, TellsTheLastRunsAnUnfinishedExportAndTheHolder) {
    ClockferryDeployment deployment(3);
    // A complete export comes first, so that the history has a run to show and Last ID stands at
    // 1003. The killed run that follows must leave that number alone.
    deployment.runCommand({"export"});
    leaveAnUnfinishedExport(deployment);
    auto end = deployment.runCommand({"status"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_NE(end.standardOutput.find("Last ID: 1003\n"), std::string::npos) << end.standardOutput;
    EXPECT_NE(end.standardOutput.find("Unfinished export: yes"), std::string::npos) << end.standardOutput;
    // The killed process no longer counts as a holder, though its journal remains: an unfinished
    // export and a run in progress are reported independently of each other.
    EXPECT_NE(end.standardOutput.find("Run in progress: none\n"), std::string::npos) << end.standardOutput;
    EXPECT_NE(end.standardOutput.find("AUTO  exit status 0"), std::string::npos) << end.standardOutput;
    EXPECT_NE(end.standardOutput.find("    Clockferry AUTO: new clockings; rows read 3; lines exported 3; "),
              std::string::npos)
        << end.standardOutput;

    // The lock is taken between the two calls, so the same site is seen first free and then held.
    // In the JSON form Last ID is a string, "1003", while the exit status is a bare number.
    holdTheExportLock(deployment);
    end = deployment.runCommand({"status", "--json"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_NE(end.standardOutput.find("\"last_id\": \"1003\", "), std::string::npos) << end.standardOutput;
    EXPECT_NE(end.standardOutput.find("\"run_in_progress\": \"Clockferry, process "), std::string::npos)
        << end.standardOutput;
    EXPECT_NE(end.standardOutput.find("\"exit_status\": 0, "), std::string::npos) << end.standardOutput;
    // Looking took nothing: the journal is still there for the next run to settle.
    EXPECT_TRUE(fileExists(clockferry::journalPathFor(deployment.settingsPath())));
}

}  // namespace
