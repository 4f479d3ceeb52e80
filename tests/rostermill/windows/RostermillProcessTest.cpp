// The real program, started as Clockferry's "Merge employees" starts it: "Rostermill AUTO"
// in a program folder of its own, a SQLite BioStar named by the shared registry value and
// an embedded Firebird attendance database named by HourwiseRerodidi.con. It must import
// and end by itself, and a second one on the same database (on the loopback server) must
// not import while the first does. --help and --version answer without a window.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "rostermill/run/ImportLock.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/rostermill/windows/RostermillDeployment.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/Programs.h"
#include "tests/support/RequiredServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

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

// A Rostermill deployment of its own (program folder, registry folder, BioStar) that writes
// into one attendance database on the loopback server, as two sites' programs pointed at
// one database would.
struct Deployment {
    Deployment(const testing_support::TempDir& dir, const std::string& name, const std::string& database,
               const std::string& sysdba)
        : folder(dir.file(name + "/program/")),
          registryRoot(dir.file(name + "/hklm")),
          bioStar(dir.file(name + "-BioStar.db")) {
        EXPECT_TRUE(testing_support::installPrograms(folder, {"Rostermill"}));
        fs::create_directories(registryRoot);
        EXPECT_TRUE(common::writeConnectionString(registryRoot, bioStar.connectionString()));
        const fs::path location(database);
        testing_support::writeHourwiseStore(folder, registryRoot,
                                            {.protocol = 1,
                                             .server = "localhost",
                                             .path = location.parent_path().string() + "/",
                                             .name = location.filename().string(),
                                             .user = "SYSDBA",
                                             .password = sysdba});
        bioStar.addDepartment(3, "Sales");
    }

    // Starts "Rostermill AUTO" from the program folder, headless.
    void start(QProcess& process) const {
        process.setProcessEnvironment(testing_support::programEnvironment(registryRoot));
        process.start(QString::fromStdString(folder + "Rostermill"), {"AUTO"});
    }

    std::string folder;
    std::string registryRoot;
    fixtures::BioStarFixture bioStar;
};

// Two "Rostermill AUTO" on one attendance database at once: the second finds the first by
// its lock and does not import; the first imports everything and ends. The first is held in
// the middle of its run by a row the test keeps uncommitted, which its first insert waits
// for, so the second surely starts while the first is importing.
TEST(RostermillProcess, ASecondImportOnTheSameDatabaseIsRefusedWhileTheFirstRuns) {
    const std::string sysdba = testing_support::sysdbaPassword();
    if (sysdba.empty() || !testing_support::firebirdServerListens()) {
        SKIP_OR_FAIL_WITHOUT_SERVER(
            "no loopback Firebird server with a readable SYSDBA password "
            "(scripts/firebird-server start, as root)");
    }
    testing_support::TempDir dir;
    const std::string database = dir.file("data/HW.FDB");
    fs::create_directories(dir.file("data"));
    fixtures::createHourwiseDatabase(database);
    const passwd* firebird = ::getpwnam("firebird");
    ASSERT_NE(firebird, nullptr);
    ASSERT_EQ(::chown(database.c_str(), firebird->pw_uid, firebird->pw_gid), 0);
    const std::string service = "localhost:" + database;

    Deployment first(dir, "first", database, sysdba);
    for (int i = 1; i <= 3; ++i) {
        first.bioStar.addUser({.userIdn = i,
                               .userId = std::to_string(i),
                               .name = "first",
                               .departmentIdn = 3,
                               .customFields = {{1, std::to_string(i)}}});
    }
    Deployment second(dir, "second", database, sysdba);
    second.bioStar.addUser(
        {.userIdn = 1, .userId = "1", .name = "second", .departmentIdn = 3, .customFields = {{1, "900"}}});

    platform::FirebirdDatabase holder;
    holder.open({.service = service, .user = "SYSDBA", .password = platform::Secret(std::string(sysdba))});
    holder.startTransaction();
    holder.executeDirect("INSERT INTO EMP (EMP_NO, NAME) VALUES ('1', 'HELD')");

    QProcess one;
    first.start(one);
    ASSERT_TRUE(one.waitForStarted(10000));
    const std::string lockPath =
        rostermill::importLockPathBeside(first.folder + "Rostermill.INI", fixtures::attendanceLocation(service));
    const std::string named = "Rostermill, process " + std::to_string(one.processId()) + "\n";
    ASSERT_TRUE(testing_support::waitFor([&] { return testing_support::readFile(lockPath) == named; },
                                         std::chrono::seconds(30)))
        << "the first Rostermill did not take the import lock";

    QProcess two;
    second.start(two);
    ASSERT_TRUE(two.waitForStarted(10000));
    // Its run starts a second after its window shows and writes the settings file first;
    // the lock is the next thing it meets, and an import of one row takes far less than the
    // time given here.
    ASSERT_TRUE(testing_support::waitForFile(second.folder + "Rostermill.INI", std::chrono::seconds(30)));
    const bool secondEnded = two.waitForFinished(3000);
    {
        platform::FirebirdDatabase check;
        check.open({.service = service, .user = "SYSDBA", .password = platform::Secret(std::string(sysdba))});
        EXPECT_EQ(check.queryText("SELECT CAST(COUNT(*) AS VARCHAR(10)) FROM EMP WHERE EMP_NO = '900'"), "0")
            << "the second Rostermill imported while the first was importing";
    }
    EXPECT_EQ(one.state(), QProcess::Running) << "the first Rostermill was not held in its run";

    holder.rollback();
    ASSERT_TRUE(one.waitForFinished(90000)) << "the first Rostermill did not end by itself";
    EXPECT_EQ(one.exitCode(), 0) << one.readAllStandardError().toStdString();
    holder.close();
    platform::FirebirdDatabase check;
    check.open({.service = service, .user = "SYSDBA", .password = platform::Secret(std::string(sysdba))});
    EXPECT_EQ(check.queryRows("SELECT EMP_NO, NAME FROM EMP ORDER BY 1"),
              (std::vector<std::vector<std::optional<std::string>>>{{"1", "FIRST"}, {"2", "FIRST"}, {"3", "FIRST"}}));

    // Without a display the second waits at its error box, unless boxes go to standard
    // error there; either way it has not ended as a finished import.
    if (secondEnded || two.waitForFinished(1000)) {
        EXPECT_NE(two.exitCode(), 0);
        EXPECT_NE(two.readAllStandardError().toStdString().find("is in use by another import"), std::string::npos);
    } else {
        two.kill();
        two.waitForFinished(10000);
    }
    std::filesystem::remove(lockPath);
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
