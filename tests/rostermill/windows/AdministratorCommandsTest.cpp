// The administrator's words of the real `rostermill` command on a deployment of its own: the
// settings listed with where they came from, the attendance database set (its password from
// standard input, stored scrambled, attached first) and used by the next import, and the
// departments listed and chosen as the Departments dialog chooses them.
#include "common/ConnectionSettingsStore.h"
#include "common/RunHistory.h"
#include "platform/Registry.h"
#include "rostermill/run/AttendanceConnection.h"
#include "rostermill/run/DepartmentList.h"
#include "rostermill/run/ImportSettings.h"
#include "tests/rostermill/windows/RostermillDeployment.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/RequiredServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using rostermill_test::RostermillDeployment;
using testing_support::fileExists;
using testing_support::readFile;

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// The name is appended without a separator, so folder() must end in one.
std::string connectionFile(const RostermillDeployment& deployment) {
    return deployment.folder() + "HourwiseRerodidi.con";
}

constexpr const char* kKeyPath = "Software\\Pelkor\\Hourwise Rerodidi";

// The wording the program uses for settings that live in the registry. The tests compare it as
// text, so it must follow the program's output to the letter.
std::string registryWhere(const RostermillDeployment& deployment) {
    return std::string("HKEY_LOCAL_MACHINE\\") + kKeyPath + " (in \"" + deployment.registryRoot() + "\")";
}

// The file behind the registry key, or nothing when the key does not exist. Tests use it both to
// look into the stored settings and to show that no key was made.
std::optional<std::string> keyFileOf(const RostermillDeployment& deployment) {
    auto key = platform::RegistryKey::open(deployment.registryRoot(), kKeyPath, false);
    return key ? std::optional(key->filePath()) : std::nullopt;
}

// Takes the place of a message box while a test loads settings: the texts are joined in seen and
// nothing is shown.
class SilentMessages : public common::MessageSink {
public:
    void showError(const std::string& text) override { seen += text; }
    std::string seen;
};

// Reads the stored location through the program's own loader, so the tests see what an import
// would use, with the password unscrambled. LeaveAlone keeps this look from creating a missing
// registry key, which would spoil a check that none was made.
rostermill::AttendanceLocation storedLocation(const RostermillDeployment& deployment) {
    SilentMessages messages;
    return rostermill::loadAttendanceLocation(deployment.folder(), deployment.registryRoot(), messages,
                                              common::ConnectionSettingsStore::MissingKey::LeaveAlone);
}

TEST(ShowSettings, ListsEachSettingWithItsSourceAndChangesNothing) {
    RostermillDeployment deployment;
    // Taken before the command and compared at the very end, so that a file or folder which was
    // added, removed or changed shows up.
    const auto before = deployment.everything();

    const auto end = deployment.runCommand({"show-settings"});
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    const std::string& out = end.standardOutput;
    const std::string ini = quoted(deployment.settingsPath());
    const std::string con = quoted(connectionFile(deployment));
    // Most lines end in a line break, so nothing may follow the source; the connection string is
    // cut short because only its start is fixed. Each line is looked for anywhere in the output,
    // so their order is not checked. The last one is wrapped in std::string because the elements
    // of the braced list must all have one type.
    for (const std::string& line : {
             "Settings file: " + deployment.settingsPath() + " (the program folder)\n",
             "Registry folder: " + deployment.registryRoot() + " (the environment variable HKLM_ROOT)\n",
             "Run history: " + common::runHistoryPathFor(deployment.settingsPath()) + " (beside the settings file)\n",
             "Department 3: Sales (" + ini + " [Departments] Department names)\n",
             "Employee number field: sFieldValue2 (" + ini + " [System] Employee Number Field Name)\n",
             "BioStar answer timeout (seconds): 120 (default; no " + ini + " [BioStar] Answer Timeout)\n",
             "Attendance database: " + deployment.databasePath() + " (" + con + ")\n",
             "Attendance protocol: Local (" + con + " [Connection] Protocol)\n",
             "Attendance server: localhost (" + con + " [Connection] DatabaseServer; unused for Local)\n",
             "Attendance path: " + deployment.databasePath() + " (" + con + " [Connection] Database Path; " + con +
                 " [Connection] DatabaseName)\n",
             "Attendance user: SYSDBA (" + con + " [Connection] UserName)\n",
             "Attendance password: ******** (set) (" + con + " [Connection] Password)\n",
             std::string("BioStar connection string: Driver=SQLite3;"),
         }) {
        EXPECT_TRUE(contains(out, line)) << "missing: " << line << "\n" << out;
    }
    // Neither the password nor its scrambled form.
    const std::string storedPassword =
        platform::IniFile(connectionFile(deployment)).readString("Connection", "Password", "");
    // An empty text is found in any string, so without this the search for the stored form below
    // would fail for the wrong reason.
    ASSERT_FALSE(storedPassword.empty());
    EXPECT_FALSE(contains(out + end.standardError, "masterkey")) << out;
    EXPECT_FALSE(contains(out + end.standardError, storedPassword)) << out;
    EXPECT_EQ(deployment.everything(), before) << "show-settings changed a file or a folder";
}

// Nobody set the attendance database up: the listing says so, and neither it nor `status`
// makes the registry key that a run would make.
TEST(ShowSettings, AnUnconfiguredDatabaseIsSaidSoAndNoKeyIsMade) {
    RostermillDeployment deployment;
    // Without the connection file the program turns to the registry key. The deployment has none,
    // so what is listed are the defaults.
    fs::remove(connectionFile(deployment));
    const auto before = deployment.everything();

    const auto end = deployment.runCommand({"show-settings"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    const std::string where = registryWhere(deployment);
    // For a default, the source names the place that was searched and found empty, so an
    // administrator can see where a value would have to go.
    for (const std::string& line : {
             "Attendance database: not configured; the defaults point at \"C:\\Program Files\\Hourwise "
             "Rerodidi\\Data\\HOURWISERERODIDI.GDB\" (no " +
                 where + ")\n",
             "Attendance user: SYSDBA (default; no " + where + " value \"UserName\")\n",
             "Attendance password: (factory default) (default; no " + where + " value \"Password\")\n",
         }) {
        EXPECT_TRUE(contains(end.standardOutput, line)) << "missing: " << line << "\n" << end.standardOutput;
    }
    // Run before the folders are compared, so that one comparison covers both commands.
    EXPECT_EQ(deployment.runCommand({"status"}).exitCode, 0);
    EXPECT_EQ(deployment.everything(), before) << "a registry key or a file was made";
    EXPECT_FALSE(keyFileOf(deployment));
}

// The database moved to a new file: set-database names it, and the next import attaches to
// it, whether the settings live in the connection file or (without one) in the registry.
struct StoreCase {
    // Which of the two stores the deployment uses. The flag decides whether the connection file is
    // kept, and with it where set-database must write and the import must read.
    const char* name;
    bool connectionFile;
};
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class SetDatabase : public ::testing::TestWithParam<StoreCase> {};

TEST_P(SetDatabase, StoresWhereTheImportReadsAndTheImportAttaches) {
    const StoreCase& c = GetParam();
    RostermillDeployment deployment;
    // Removing the file is all it takes to choose the registry, since both commands look for the
    // connection file first.
    if (!c.connectionFile) fs::remove(connectionFile(deployment));
    // Goes up twice, from the file to its folder and from there to the parent, so the new folder
    // lies beside the old one: /x/data/HW.FDB leads to /x/moved.
    const std::string moved = fs::path(deployment.databasePath()).parent_path().parent_path().string() + "/moved";
    fs::create_directories(moved);
    const std::string newPath = moved + "/NEW.FDB";
    // Moved, not copied: nothing is left at the old path, so the import below can succeed only if
    // it reads the new setting.
    fs::rename(deployment.databasePath(), newPath);

    // The password is not the one the database was set up with. A Local attach opens the file
    // without a server and does not check it, so the test attach still succeeds. The line ends in
    // "\r\n" to show that both characters are cut off: what is read back must be "n3wPass" alone.
    const auto end = deployment.runCommand(
        {"set-database", "--protocol", "Local", "--path", QString::fromStdString(newPath), "--user", "SYSDBA"},
        "n3wPass\r\n");
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    const std::string where = c.connectionFile ? quoted(connectionFile(deployment)) : registryWhere(deployment);
    // The whole output is compared. The server is shown as localhost although no --server was
    // given, and the password as eight asterisks, which do not give away its length of seven.
    EXPECT_EQ(end.standardOutput, "Stored the attendance database settings in " + where +
                                      " (tested: it opens): protocol Local, server localhost, path " + newPath +
                                      ", user SYSDBA, password ********\n");
    EXPECT_FALSE(contains(end.standardOutput + end.standardError, "n3wPass"));
    // In the registry case set-database must not create a connection file, since the import would
    // then prefer it to the registry.
    EXPECT_EQ(fileExists(connectionFile(deployment)), c.connectionFile);
    // A missing key gives an empty path, which the assertion below reports before the file is
    // read.
    const std::string storeFile = c.connectionFile ? connectionFile(deployment) : keyFileOf(deployment).value_or("");
    ASSERT_TRUE(fileExists(storeFile));
    EXPECT_FALSE(contains(readFile(storeFile), "n3wPass")) << "stored in the clear";

    // The scrambled form is not compared as text. What counts is that the loader gets the same
    // password, path and user back.
    const rostermill::AttendanceLocation location = storedLocation(deployment);
    EXPECT_EQ(location.service(), newPath);
    EXPECT_EQ(location.password.reveal(), "n3wPass");
    EXPECT_EQ(location.user, "SYSDBA");

    // The attach inside set-database was a trial; this one goes through the stored settings. The
    // one added employee shows that the moved database was really written to.
    const auto imported = deployment.runCommand({"import"});
    EXPECT_EQ(imported.exitCode, 0) << imported.standardError;
    EXPECT_TRUE(contains(imported.standardError, "employees added 1")) << imported.standardError;
}

INSTANTIATE_TEST_SUITE_P(Stores, SetDatabase,
                         ::testing::Values(StoreCase{"ConnectionFile", true}, StoreCase{"RegistryKey", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What is refused stores nothing: the connection file keeps its bytes.
struct RefusedCase {
    // One refused command. The input has three states that matter: closed, an empty line, and a
    // password. The exit code tells a refused request (2) from a database that would not open (4),
    // and said is a part of the message, not all of it.
    const char* name;
    QStringList arguments;
    std::optional<std::string> input;  // nothing: standard input closed
    int exitCode;
    const char* said;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SetDatabaseRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SetDatabaseRefused, StoresNothing) {
    const RefusedCase& c = GetParam();
    RostermillDeployment deployment;
    // Compared byte for byte, so even rewriting the file with equal values in another layout would
    // fail.
    const std::string before = readFile(connectionFile(deployment));
    QStringList arguments = c.arguments;
    // The rows are built before any deployment exists, so they write "DATA/" for its database
    // folder and the real path is put in here. "DATA/" alone becomes a folder with a slash at the
    // end, a path without a file name. "HW.FDB" does not match and stays without a folder.
    arguments.replaceInStrings(
        "DATA/", QString::fromStdString(fs::path(deployment.databasePath()).parent_path().string() + "/"));
    const auto end = deployment.runCommand(arguments, c.input);
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, c.exitCode) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, c.said)) << end.standardError;
    // In the rows that give a password it is "s3cret", which must not turn up in the refusal. The
    // rows without one pass this trivially.
    EXPECT_FALSE(contains(end.standardOutput + end.standardError, "s3cret"));
    EXPECT_EQ(end.standardOutput, "");
    EXPECT_EQ(readFile(connectionFile(deployment)), before);
}

// A closed input and an empty line give the same message, so an empty password cannot be stored by
// accident. MISSING.FDB has a folder and a file name and so passes the checks on the path; it
// fails only when the database is opened, hence exit code 4 instead of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetDatabaseRefused,
    ::testing::Values(RefusedCase{"InputClosed",
                                  {"set-database", "--protocol", "Local", "--path", "DATA/HW.FDB", "--user", "SYSDBA"},
                                  std::nullopt,
                                  2,
                                  "Rostermill: Error: No password on standard input"},
                      RefusedCase{"EmptyPassword",
                                  {"set-database", "--protocol", "Local", "--path", "DATA/HW.FDB", "--user", "SYSDBA"},
                                  "\r\n",
                                  2,
                                  "Rostermill: Error: No password on standard input"},
                      RefusedCase{"NoServerForTcpIp",
                                  {"set-database", "--protocol", "TCPIP", "--path", "DATA/HW.FDB", "--user", "SYSDBA"},
                                  "s3cret\n",
                                  2,
                                  "Rostermill: Error: --server is required for TCPIP. Nothing was stored."},
                      RefusedCase{"PathWithoutFolder",
                                  {"set-database", "--protocol", "Local", "--path", "HW.FDB", "--user", "SYSDBA"},
                                  "s3cret\n",
                                  2,
                                  "is not a database file's full path"},
                      RefusedCase{"PathWithoutFile",
                                  {"set-database", "--protocol", "Local", "--path", "DATA/", "--user", "SYSDBA"},
                                  "s3cret\n",
                                  2,
                                  "is not a database file's full path"},
                      RefusedCase{
                          "DatabaseThatDoesNotOpen",
                          {"set-database", "--protocol", "Local", "--path", "DATA/MISSING.FDB", "--user", "SYSDBA"},
                          "s3cret\n",
                          4,
                          "Rostermill: Error: Error opening database ["}),
    [](const auto& info) { return std::string(info.param.name); });

// Untested, a location that does not open is stored as given (the next import then says it
// does not open); --keep-password keeps the stored password without reading any input.
TEST(SetDatabase, NoTestStoresUntestedAndKeepPasswordKeepsTheStoredOne) {
    RostermillDeployment deployment;
    // The folder exists and the file does not, so this location could not pass a trial attach.
    const std::string missing = fs::path(deployment.databasePath()).parent_path().string() + "/MISSING.FDB";
    // The server name need not lead anywhere: with --no-test nothing is attached, and the output
    // says so.
    const auto untested =
        deployment.runCommand({"set-database", "--protocol", "TCPIP", "--server", "db.example", "--path",
                               QString::fromStdString(missing), "--user", "IMPORTER", "--no-test"},
                              "s3cret\n");
    EXPECT_EQ(untested.exitCode, 0) << untested.standardError;
    EXPECT_TRUE(contains(untested.standardOutput, "(not tested): protocol TCPIP, server db.example, path " + missing +
                                                      ", user IMPORTER, password ********\n"))
        << untested.standardOutput;
    EXPECT_EQ(storedLocation(deployment).service(), "db.example:" + missing);

    // No input is handed over, so the password can only come from the store. User, path and
    // protocol are replaced while the password given with the first command stays.
    const auto kept = deployment.runCommand({"set-database", "--protocol", "Local", "--path",
                                             QString::fromStdString(deployment.databasePath()), "--user", "SYSDBA",
                                             "--keep-password"});
    EXPECT_EQ(kept.exitCode, 0) << kept.standardError;
    const rostermill::AttendanceLocation location = storedLocation(deployment);
    EXPECT_EQ(location.password.reveal(), "s3cret");
    // For Local the service is the bare path. The server name remains in the store but plays no
    // part in it.
    EXPECT_EQ(location.service(), deployment.databasePath());
    // The server stays as stored when not given.
    EXPECT_EQ(location.server, "db.example");
    // Works although "s3cret" is not the database's password, because a Local attach does not
    // check it.
    EXPECT_EQ(deployment.runCommand({"import"}).exitCode, 0);
}

// A server checks the password: a wrong one is refused with the server's message and
// nothing stored; the right one is stored and the import attaches over TCP/IP.
TEST(SetDatabase, AWrongPasswordIsRefusedByTheServer) {
    const std::string sysdba = testing_support::sysdbaPassword();
    // Both are needed: the server to attach to, and the password it will accept. Nothing has been
    // set up at this point.
    if (sysdba.empty() || !testing_support::firebirdServerListens()) {
        SKIP_OR_FAIL_WITHOUT_SERVER(
            "no loopback Firebird server with a readable SYSDBA password (scripts/firebird-server start, as root)");
    }
    RostermillDeployment deployment;
    const passwd* firebird = ::getpwnam("firebird");
    ASSERT_NE(firebird, nullptr);
    // The server opens the file under its own account, so that account is made the owner. Without
    // this the right password would fail as well, on access to the file.
    ASSERT_EQ(::chown(deployment.databasePath().c_str(), firebird->pw_uid, firebird->pw_gid), 0);
    // Taken before the wrong attempt, to show afterwards that it stored nothing.
    const std::string before = readFile(connectionFile(deployment));
    const QStringList arguments{"set-database",
                                "--protocol",
                                "TCPIP",
                                "--server",
                                "localhost",
                                "--path",
                                QString::fromStdString(deployment.databasePath()),
                                "--user",
                                "SYSDBA"};

    // The wrong password contains the right one, so a single search for the right one finds either
    // of them in the output.
    const auto wrong = deployment.runCommand(arguments, "not-" + sysdba + "\n");
    EXPECT_EQ(wrong.exitCode, 4) << wrong.standardError;
    EXPECT_TRUE(contains(wrong.standardError, "Rostermill: Error: Error opening database [")) << wrong.standardError;
    EXPECT_TRUE(contains(wrong.standardError, "password")) << wrong.standardError;
    EXPECT_FALSE(contains(wrong.standardOutput + wrong.standardError, sysdba));
    EXPECT_EQ(readFile(connectionFile(deployment)), before);

    // The same arguments as before; only standard input differs, so the password alone decides
    // between the two results.
    const auto right = deployment.runCommand(arguments, sysdba + "\n");
    EXPECT_EQ(right.exitCode, 0) << right.standardError;
    EXPECT_FALSE(contains(right.standardOutput + right.standardError, sysdba));
    EXPECT_EQ(storedLocation(deployment).service(), "localhost:" + deployment.databasePath());
    // The server checks the password again here, so success shows that it was stored and
    // unscrambled correctly.
    const auto imported = deployment.runCommand({"import"});
    EXPECT_EQ(imported.exitCode, 0) << imported.standardError;
}

// BioStar's departments by name, the stored choice marked, and a chosen department that
// BioStar no longer has.
TEST(Departments, ListsBioStarsDepartmentsWithTheChosenMarked) {
    RostermillDeployment deployment;
    // A name with both a comma and a "%", the characters that matter in the stored list. In the
    // listing it must appear as it is, without escapes.
    deployment.bioStar().addDepartment(9, "North, East 100%");
    // Written before the snapshot, so it does not count as a change made by the command. Code 12
    // is not among BioStar's departments.
    rostermill::writeDepartmentList(deployment.settingsPath(), "3,Sales,12,Gone,");
    const auto before = deployment.everything();

    const auto end = deployment.runCommand({"departments"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    // The order is by name, not by code: North, Sales, Workshop, which puts 9 before 3. The chosen
    // department that BioStar lacks comes last, under the name kept in the settings file, which is
    // all that is left of it.
    EXPECT_EQ(end.standardOutput, "  9 North, East 100%\n* 3 Sales\n  7 Workshop\n* 12 Gone (not in BioStar)\n");
    EXPECT_EQ(deployment.everything(), before);
}

// A chosen department reduced to code and name, so that whole lists can be compared without the
// list index that a DepartmentTable entry also holds.
struct ChosenDepartment {
    std::string code, name;
    bool operator==(const ChosenDepartment&) const = default;
};

// Reads the stored choice with the same routines in the same order as the program: split first,
// then pair. Both limits are the last index, one less than the table size, and only the first
// chosenCount entries are copied, since the rest of the table is empty.
std::vector<ChosenDepartment> chosenAsTheWindowReadsThem(const RostermillDeployment& deployment) {
    auto pieces = std::make_unique<rostermill::PieceTable>();
    auto chosen = std::make_unique<rostermill::DepartmentTable>();
    int pieceCount = 0, chosenCount = 0;
    rostermill::splitList(*pieces, pieceCount, rostermill::readDepartmentList(deployment.settingsPath()),
                          rostermill::kDepartmentSeparator);
    rostermill::pairDepartments(*chosen, rostermill::kDepartmentTableSize - 1, chosenCount, *pieces,
                                rostermill::kDepartmentTableSize - 1, pieceCount);
    std::vector<ChosenDepartment> result;
    for (int i = 0; i < chosenCount; ++i) result.push_back({(*chosen)[i].code, (*chosen)[i].name});
    return result;
}

// The choice is stored as the dialog's Save stores it (by name, a name with "," and "%"
// escaped), with BioStar's names, and read back whole.
TEST(Departments, SetStoresWhatTheWindowReadsBack) {
    RostermillDeployment deployment;
    deployment.bioStar().addDepartment(9, "North, East 100%");

    // The codes are read as numbers: "09" is department 9, and the second 3 is dropped without an
    // error. The order typed does not matter, since the result is sorted by name.
    const auto end = deployment.runCommand({"departments", "--set", "3,09,3"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_EQ(end.standardOutput, "* 9 North, East 100%\n* 3 Sales\n  7 Workshop\n");
    // The name of department 9 has a comma, so its code gets the "%" mark and both special
    // characters are escaped, "," as %2C and "%" as %25. "Sales" needs none of this and stays
    // plain.
    EXPECT_EQ(rostermill::readDepartmentList(deployment.settingsPath()), "%9,North%2C East 100%25,3,Sales,");
    EXPECT_EQ(chosenAsTheWindowReadsThem(deployment),
              (std::vector<ChosenDepartment>{{"9", "North, East 100%"}, {"3", "Sales"}}));
    // No temporary file may stay behind beside the settings file.
    EXPECT_FALSE(fileExists(deployment.settingsPath() + ".tmp"));

    // Clearing the choice takes the word "none". An empty argument is refused, as a row below
    // shows, so a script with an unset variable does not wipe the choice.
    const auto cleared = deployment.runCommand({"departments", "--set", "none"});
    EXPECT_EQ(cleared.exitCode, 0) << cleared.standardError;
    EXPECT_EQ(cleared.standardOutput, "  9 North, East 100%\n  3 Sales\n  7 Workshop\n");
    EXPECT_TRUE(chosenAsTheWindowReadsThem(deployment).empty());
}

// One refused list of codes, handed over as a single argument, with a part of the message it must
// give.
struct RefusedCodes {
    const char* name;
    const char* codes;
    const char* said;
};
void PrintTo(const RefusedCodes& c, std::ostream* os) { *os << c.name; }

class DepartmentsRefused : public ::testing::TestWithParam<RefusedCodes> {};

// The whole deployment is compared, not just the settings file, so a leftover of a half-done write
// would show as well. All these refusals end with exit code 2 and leave standard output empty.
TEST_P(DepartmentsRefused, NamesTheCodeAndWritesNothing) {
    const RefusedCodes& c = GetParam();
    RostermillDeployment deployment;
    const auto before = deployment.everything();
    const auto end = deployment.runCommand({"departments", "--set", c.codes});
    EXPECT_EQ(end.exitCode, 2) << end.standardError;
    EXPECT_TRUE(contains(end.standardError, c.said)) << end.standardError;
    EXPECT_EQ(end.standardOutput, "");
    EXPECT_EQ(deployment.everything(), before);
}

// One bad code refuses the whole list: with "3,42,43" department 3 is not stored either, and both
// unknown codes are named. A code is made of digits alone, so "+3" fails although it would convert
// to a number. An empty argument counts as one empty piece. 2147483648 is one more than a signed
// 32-bit number can hold. The last row has no comma, so it is one piece and is refused as a whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, DepartmentsRefused,
    ::testing::Values(RefusedCodes{"NotInBioStar", "3,42,43",
                                   "Rostermill: Error: BioStar has no department 42, 43. Nothing was stored."},
                      RefusedCodes{"NotANumber", "3,x", "Rostermill: Error: \"x\" is not a department code"},
                      RefusedCodes{"Signed", "+3", "Rostermill: Error: \"+3\" is not a department code"},
                      RefusedCodes{"EmptyPiece", "3,,7", "Rostermill: Error: \"\" is not a department code"},
                      RefusedCodes{"Empty", "", "Rostermill: Error: \"\" is not a department code"},
                      RefusedCodes{"BeyondBioStarsRange", "2147483648", "\"2147483648\" is not a department code"},
                      RefusedCodes{"Statement", "3;DELETE FROM TB_USER_DEPT", "is not a department code"}),
    [](const auto& info) { return std::string(info.param.name); });

// The string both programs share is set from either one.
TEST(Departments, WithoutAConnectionStringNamesBothWaysToSetIt) {
    RostermillDeployment deployment;
    // The connection string for BioStar is kept below this folder, so removing it leaves both
    // commands without one.
    fs::remove_all(deployment.registryRoot());
    // Listing departments and importing both have to read BioStar, so both must stop with the same
    // advice and the same exit code.
    for (const QStringList& arguments : {QStringList{"departments"}, QStringList{"import"}}) {
        const auto end = deployment.runCommand(arguments);
        EXPECT_EQ(end.exitCode, 2) << end.standardError;
        EXPECT_TRUE(
            contains(end.standardError, "set it with `clockferry set-connection` or the window's Database setup"))
            << end.standardError;
    }
}

}  // namespace
