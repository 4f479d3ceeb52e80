// `rostermill check` on a deployment of its own: a good site passes every check with status
// 0 and nothing stored anywhere; each broken setting or database gives its failing line and
// the status the import would end with; whatever it finds, not a byte of the program folder
// or the registry folder changes, no file (no import lock) appears, no registry key is made
// and no row reaches the attendance database.
#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "platform/SecretText.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/rostermill/windows/RostermillDeployment.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using rostermill_test::RostermillDeployment;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What one run of the program left behind. When finished is false the process was killed, so
// exitCode then says nothing about the verdict of the checks.
struct CheckEnd {
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string error;
};

// Every row the import writes, in one text.
std::string attendanceRows(const RostermillDeployment& deployment) {
    // The cases that delete the database file still need a text to compare. The marker also shows
    // a file made by the run, since the second text would then differ from this one.
    if (!std::filesystem::exists(deployment.databasePath())) return "<no database>";
    std::string rows;
    // Each value ends with a semicolon and each statement with a bar, so a row cannot move from
    // one table to another unnoticed. Employees 1 and 2, one button 77 and no departments give
    // "1;2;|77;||".
    for (const char* sql :
         {"SELECT EMP_NO FROM EMP", "SELECT BUTTON_NUMBER FROM BUTTON", "SELECT CODE FROM DEPARTMENTS"}) {
        // The try stands inside the loop so that one dropped table costs only its own part of the
        // text; the other tables are still read and compared.
        try {
            for (const auto& row : fixtures::readHourwiseRows(deployment.databasePath(), sql))
                for (const auto& value : row) rows += value + ";";
        } catch (const std::exception&) {
            rows += "<no table>";
        }
        rows += "|";
    }
    return rows;
}

// Runs the program once between two pictures of the site, one of the files and one of the rows,
// and hands back its end. The comparisons are EXPECTs because gtest's fatal assertions need a
// function returning void; this way the caller also gets the output when something changed, and
// its own checks still report. Whatever a test alters on the site must be altered before this
// call, or it would count as the program's doing.
CheckEnd checkUnchanged(RostermillDeployment& deployment, const QStringList& arguments = {"check"}) {
    const auto before = testing_support::snapshotOf({deployment.folder(), deployment.registryRoot()});
    const std::string rowsBefore = attendanceRows(deployment);
    QProcess process;
    deployment.start(process, arguments, {}, "rostermill");
    CheckEnd end;
    end.finished = process.waitForFinished(30000);
    if (!end.finished) {
        // The second wait lets the killed process end before its output is read and the folders
        // are compared; otherwise a dying process could still be writing.
        process.kill();
        process.waitForFinished(5000);
    }
    end.exitCode = process.exitCode();
    end.out = process.readAllStandardOutput().toStdString();
    end.error = process.readAllStandardError().toStdString();
    EXPECT_TRUE(end.finished) << "still running after 30 s";
    EXPECT_EQ(testing_support::snapshotOf({deployment.folder(), deployment.registryRoot()}), before)
        << "check changed a file or left one behind";
    EXPECT_EQ(attendanceRows(deployment), rowsBefore) << "check wrote to the attendance database";
    return end;
}

// The untouched deployment is the baseline for the broken sites below. Expected texts that end in
// a newline pin the whole line, while those that end in a colon and a space leave the detail open.
TEST(Check, AGoodSitePassesEveryCheckAndChangesNothing) {
    RostermillDeployment deployment;
    const CheckEnd end = checkUnchanged(deployment);
    EXPECT_EQ(end.exitCode, 0) << end.out << end.error;
    EXPECT_FALSE(contains(end.out, "FAILED")) << end.out;
    EXPECT_TRUE(contains(end.out, "ok      Departments: 1 chosen\n")) << end.out;
    EXPECT_TRUE(contains(end.out, "ok      BioStar statement: ")) << end.out;
    EXPECT_TRUE(contains(end.out, "ok      Attendance statements: ")) << end.out;
    EXPECT_TRUE(contains(end.out, "info    Import in progress: none\n")) << end.out;
    EXPECT_TRUE(end.out.ends_with("\nAll checks passed\n")) << end.out;
}

TEST(Check, NoDepartmentChosenIsNoFailureSinceTheImportTakesEveryUser) {
    RostermillDeployment deployment;
    // The setting is rewritten before checkUnchanged takes its first snapshot, so the edit belongs
    // to the starting state.
    platform::IniFile(deployment.settingsPath()).writeString("Departments", "Department names", "");
    const CheckEnd end = checkUnchanged(deployment);
    EXPECT_EQ(end.exitCode, 0) << end.out;
    EXPECT_TRUE(contains(end.out, "ok      Departments: none chosen: every BioStar user is imported\n")) << end.out;
}

// One way to spoil a good deployment, with the outcome expected from it. The parameterised test
// below runs once for each row of the table at the end.
struct BrokenSite {
    // Becomes the last part of the gtest test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    std::function<void(RostermillDeployment&)> breakIt;
    int exitCode;
    std::string failedLine;  // the start of the first FAILED line
    // Stands last with a default so that rows which work without a server can leave it out.
    bool needsServer = false;
};
// gtest finds this by argument lookup, so it must stay in the namespace of BrokenSite. Without it
// a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BrokenSite& c, std::ostream* os) { *os << c.name; }

class CheckOfABrokenSite : public ::testing::TestWithParam<BrokenSite> {};

// Builds a fresh deployment, breaks it, runs the check and compares the exit status and the first
// failing line. Later failing lines are left open, as one fault may make several checks fail.
TEST_P(CheckOfABrokenSite, NamesWhatIsWrongWithTheImportsStatusAndChangesNothing) {
    const BrokenSite& c = GetParam();
    // Asked before the deployment is built, so a machine without the server reports a skip and not
    // a failure.
    if (c.needsServer && !testing_support::firebirdServerListens())
        GTEST_SKIP() << "no loopback Firebird server (scripts/firebird-server start)";
    RostermillDeployment deployment;
    c.breakIt(deployment);
    const CheckEnd end = checkUnchanged(deployment);
    EXPECT_EQ(end.exitCode, c.exitCode) << end.out << end.error;
    // The result word is padded to eight columns: "FAILED" takes two spaces, "info" four and "ok"
    // six.
    const std::size_t failed = end.out.find("FAILED  ");
    // Has to stop the test: substr with npos as its start would throw std::out_of_range.
    ASSERT_NE(failed, std::string::npos) << end.out;
    // Only as many characters as the expected text has are compared, so a row can pin the name of
    // the check and leave a driver's own wording free.
    EXPECT_EQ(end.out.substr(failed, c.failedLine.size()), c.failedLine) << end.out;
    EXPECT_FALSE(contains(end.out + end.error, "masterkey")) << "a password was shown";
}

// The file name is joined to folder() without a separator, so folder() has to end with one.
// std::filesystem::remove does not throw when the file is absent.
void removeConnectionFile(RostermillDeployment& deployment) {
    std::filesystem::remove(deployment.folder() + "HourwiseRerodidi.con");
}

// Removes one table while the rest of the database stays usable. The name is pasted into the
// statement because SQL takes no parameter for a table name, so pass only fixed names.
void dropTable(RostermillDeployment& deployment, const std::string& table) {
    platform::FirebirdDatabase database;
    database.open(
        {.service = deployment.databasePath(), .user = "SYSDBA", .password = platform::Secret(std::string("x"))});
    database.executeDirect("DROP TABLE " + table);
    // Closed here so that the test holds no connection of its own to the database while the
    // program runs.
    database.close();
}

// The expected status tells which side is at fault: 2 for the settings and the stored connection
// string, 3 for the BioStar database, 4 for the attendance database. A new row needs the status as
// well as the start of its line.
INSTANTIATE_TEST_SUITE_P(
    Sites, CheckOfABrokenSite,
    ::testing::Values(
        BrokenSite{"AnEmployeeNumberFieldThatIsNoColumn",
                   [](RostermillDeployment& d) {
                       // The value starts like a column name and goes on as SQL, with a comment
                       // mark to hide what follows. Status 2 shows that it is refused as a
                       // setting; a failure of the statement itself would give 3.
                       platform::IniFile(d.settingsPath())
                           .writeString("System", "Employee Number Field Name", "sFieldValue2 FROM x--");
                   },
                   2, "FAILED  Employee number field: The employee number field \"sFieldValue2 FROM x--\""},
        BrokenSite{
            "ADepartmentCodeThatIsNoNumber",
            [](RostermillDeployment& d) {
                // The code is the part before the first comma, here "3') OR ('1", and the name is
                // "Sales". Its quotes would close a quoted list entry, so the check must refuse
                // the code as a setting, with status 2.
                platform::IniFile(d.settingsPath()).writeString("Departments", "Department names", "3') OR ('1,Sales,");
            },
            2, "FAILED  Departments: The department code \"3') OR ('1\" is not a whole number"},
        BrokenSite{"NoConnectionString",
                   [](RostermillDeployment& d) {
                       // With the key file gone there is no string to connect with, so the status
                       // is 2 and not the 3 of a BioStar database that fails.
                       std::filesystem::remove(*common::connectionStringKeyFile(d.registryRoot()));
                   },
                   2, "FAILED  BioStar connection string: no BioStar connection string is stored"},
        BrokenSite{"ABioStarWithoutTheUserTable",
                   [](RostermillDeployment& d) { d.bioStar().execute("DROP TABLE TB_USER_CUSTOMINFO"); }, 3,
                   "FAILED  BioStar statement: "},
        BrokenSite{"AnAttendanceDatabaseNobodyConfigured", removeConnectionFile, 4,
                   "FAILED  Attendance database: not configured: neither the connection file \""},
        BrokenSite{"AnAttendanceDatabaseFileThatIsNotThere",
                   [](RostermillDeployment& d) { std::filesystem::remove(d.databasePath()); }, 4,
                   "FAILED  Attendance database: Error opening database ["},
        BrokenSite{"AnAttendanceDatabaseWithoutTheCardTable", [](RostermillDeployment& d) { dropTable(d, "BUTTON"); },
                   4, "FAILED  Attendance statements: "},
        BrokenSite{"AWrongAttendancePassword",
                   [](RostermillDeployment& d) {
                       // Replaces the stored settings with ones that name a server on localhost,
                       // because it takes a server to refuse a password. This is why the row ends
                       // with needsServer set to true.
                       testing_support::writeHourwiseStore(d.folder(), d.registryRoot(),
                                                           {.protocol = 1,
                                                            .server = "localhost",
                                                            .path = "/nonexistent/",
                                                            .name = "HW.FDB",
                                                            .user = "SYSDBA",
                                                            .password = "not-the-password"});
                   },
                   4, "FAILED  Attendance database: Error opening database [", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading the store would make the missing registry key from its creation values.
TEST(Check, AnUnconfiguredDatabaseIsReportedWithoutMakingItsRegistryKey) {
    RostermillDeployment deployment;
    removeConnectionFile(deployment);
    const std::string keyFile = deployment.registryRoot() + "/Software/Pelkor/Hourwise Rerodidi.reg";
    // Proves the premise: the deployment does not make this key itself, so a key found after the
    // run could only come from the program.
    ASSERT_FALSE(std::filesystem::exists(keyFile));
    const CheckEnd end = checkUnchanged(deployment, {"check", "--json"});
    EXPECT_EQ(end.exitCode, 4) << end.out;
    EXPECT_FALSE(std::filesystem::exists(keyFile));
    // Together with the ends_with below this pins both ends of standard output, so no other text
    // may stand before or after the JSON object.
    EXPECT_TRUE(end.out.starts_with("{\"program\": \"rostermill\", \"checks\": [")) << end.out;
    EXPECT_TRUE(contains(end.out,
                         "{\"name\": \"Attendance database\", \"result\": \"failed\", \"detail\": \"not "
                         "configured"))
        << end.out;
    // The statements need an open database, so after the failure above they are reported as
    // skipped and not as a second failure.
    EXPECT_TRUE(contains(end.out, "{\"name\": \"Attendance statements\", \"result\": \"skipped\"")) << end.out;
    // The status inside the JSON must match the exit code of the process, 4 in both places.
    EXPECT_TRUE(end.out.ends_with("], \"passed\": false, \"exit_status\": 4}\n")) << end.out;
}

}  // namespace

namespace {

// `rostermill status` changes nothing either: a store with nothing stored is reported as
// such, its registry key not made from the creation values.
TEST(Status, AnUnconfiguredDatabaseIsReportedWithoutMakingItsRegistryKey) {
    RostermillDeployment deployment;
    removeConnectionFile(deployment);
    const std::string keyFile = deployment.registryRoot() + "/Software/Pelkor/Hourwise Rerodidi.reg";
    const CheckEnd end = checkUnchanged(deployment, {"status"});
    // A report is no verdict: the same site that ends `check` with 4 ends `status` with 0.
    EXPECT_EQ(end.exitCode, 0) << end.out << end.error;
    EXPECT_FALSE(std::filesystem::exists(keyFile));
    // The output names the key in its Windows form, while the test looks for the file that stands
    // for it under registryRoot().
    EXPECT_TRUE(contains(end.out, "Configured: no (the defaults of HKEY_LOCAL_MACHINE\\Software\\Pelkor\\Hourwise "
                                  "Rerodidi")) << end.out;
}

}  // namespace
