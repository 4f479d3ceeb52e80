// The TCP/IP form of the database location against a real Firebird server on loopback
// (scripts/firebird-server start), with a user made for the test and its password taken
// from the connection file, scrambled, as the program takes it.
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/odbc/OdbcConnection.h"
#include "rostermill/run/AttendanceConnection.h"
#include "rostermill/run/ImportLock.h"
#include "rostermill/run/ImportRun.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/rostermill/run/ScriptedImportHost.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/RequiredServer.h"
#include "tests/support/TempDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

namespace {

using namespace rostermill;

using testing_support::kSysdbaPasswordFile;

// Gives each test a database file that the server can open and a server user of its own. SetUp
// creates both, store writes the location and password where the program looks for them, and the
// tests then load that location and connect through attendanceDatabase. TearDown closes that
// connection and drops the user. Messages and memo lines end up in host.
class LoopbackServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both checks for the server come before anything is created. GoogleTest calls TearDown
        // even after a skipped SetUp, which then finds no user to drop.
        sysdba = testing_support::sysdbaPassword();
        if (sysdba.empty()) {
            SKIP_OR_FAIL_WITHOUT_SERVER(
                "cannot read the SYSDBA password from "
                << kSysdbaPasswordFile
                << " (install firebird3.0-server and run as root); the TCP/IP form is not tested");
        }
        if (!testing_support::firebirdServerListens()) {
            SKIP_OR_FAIL_WITHOUT_SERVER(
                "no Firebird server listens on 127.0.0.1:3050 (scripts/firebird-server start); "
                "the TCP/IP form is not tested");
        }
        const passwd* firebird = ::getpwnam("firebird");
        ASSERT_NE(firebird, nullptr) << "the firebird user does not exist";
        databasePath = data.file("HW.FDB");
        fixtures::createHourwiseDatabase(databasePath);
        // The server runs as the firebird user and must read and write the file.
        ASSERT_EQ(::chown(databasePath.c_str(), firebird->pw_uid, firebird->pw_gid), 0);
        ASSERT_EQ(::chmod(databasePath.c_str(), 0660), 0);

        // Users belong to the server, not to this database file, so the name must not collide with
        // that of another run. Process number and random digits keep them apart, and the longest
        // usual form, 8 + 7 + 1 + 8 = 24 characters, stays within the 31 that Firebird 3 allows.
        // The hex digits are upper case because Firebird folds an unquoted name to upper case, and
        // a test compares CURRENT_USER with this text.
        std::random_device random;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08X", random());
        user = "RM_TEST_" + std::to_string(::getpid()) + "_" + suffix;
        password = std::string("pw ") + suffix;  // a blank, which must reach the server as it is
        asSysdba({"CREATE USER " + user + " PASSWORD '" + password + "'", "GRANT ALL ON EMP TO USER " + user,
                  "GRANT ALL ON BUTTON TO USER " + user, "GRANT ALL ON DEPARTMENTS TO USER " + user});
        userCreated = true;
    }

    void TearDown() override {
        // The connection made as the test user is closed before that user is dropped. A failed
        // drop is reported as a test failure instead of leaving TearDown as an exception.
        attendanceDatabase.close();
        if (userCreated) {
            try {
                asSysdba({"DROP USER " + user});
            } catch (const std::exception& e) {
                ADD_FAILURE() << "could not drop the test user: " << e.what();
            }
        }
    }

    // Runs the statements as SYSDBA, through the server because of the "localhost:" prefix. Each
    // one is committed before the next, so the grants find the user that the first statement
    // created. An error is thrown on to the caller.
    void asSysdba(const std::vector<std::string>& statements) {
        platform::FirebirdDatabase admin;
        admin.open({.service = "localhost:" + databasePath,
                    .user = "SYSDBA",
                    .password = platform::Secret(std::string(sysdba))});
        for (const auto& statement : statements) {
            admin.startTransaction();
            admin.executeDirect(statement);
            admin.commit();
        }
        admin.close();
    }

    // Writes a connection file in the TCP/IP form. The password is a parameter so that a test can
    // store a wrong one; the rest comes from SetUp. Folder and file name are stored apart and must
    // join to databasePath again.
    void store(const std::string& storedPassword) {
        testing_support::writeHourwiseStore(program.path(), hklm.path(),
                                            {.protocol = 1,
                                             .server = "localhost",
                                             .path = data.path(),
                                             .name = "HW.FDB",
                                             .user = user,
                                             .password = storedPassword});
    }

    std::string sysdba;
    std::string user;
    std::string password;
    bool userCreated = false;
    testing_support::TempDir program;
    testing_support::TempDir hklm;
    testing_support::TempDir data;
    std::string databasePath;
    platform::FirebirdDatabase attendanceDatabase;
    testing_support::ScriptedImportHost host;
};

TEST_F(LoopbackServerTest, RightPasswordOpensOverTcpIp) {
    store(password);
    const AttendanceLocation location = loadAttendanceLocation(program.path(), hklm.path(), host);
    EXPECT_EQ(location.service(), "localhost:" + databasePath);
    ASSERT_TRUE(connectDatabase(attendanceDatabase, location, host)) << (host.errors.empty() ? "" : host.errors[0]);
    // Asks the server who is attached, which shows that the stored user was used and not some
    // other login.
    EXPECT_EQ(attendanceDatabase.queryText("SELECT CURRENT_USER FROM RDB$DATABASE"), user);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(LoopbackServerTest, WrongPasswordGivesOneBoxWithTheServersMessage) {
    // The wrong password begins with the right one, so the search for the right one in the message
    // below would find either of them.
    store(password + "x");
    EXPECT_FALSE(connectDatabase(attendanceDatabase, loadAttendanceLocation(program.path(), hklm.path(), host), host));
    EXPECT_FALSE(attendanceDatabase.isOpen());
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].rfind("Error opening database [", 0), 0u) << host.errors[0];
    EXPECT_NE(host.errors[0].find("user name and password are not defined"), std::string::npos) << host.errors[0];
    EXPECT_EQ(host.errors[0].find(password), std::string::npos) << "the password was shown";
}

TEST_F(LoopbackServerTest, ImportRunsOverTcpIp) {
    store(password);
    fixtures::BioStarFixture biostar(data.file("BioStar.db"));
    biostar.addDepartment(3, "Sales");
    // Custom field 1 carries the employee number. "42" must arrive as EMP_NO 42 and, padded to
    // eight digits, as button 00000042; the names arrive in upper case.
    biostar.addUser({.userIdn = 1, .userId = "1", .name = "Ann", .departmentIdn = 3, .customFields = {{1, "42"}}});
    platform::OdbcConnection bioStarConnection(biostar.connectionString());
    auto state = std::make_unique<RostermillState>();
    ImportRun run(
        common::ProgramEnvironment{program.path(), program.file("Rostermill.INI"), hklm.path(), {"AUTO"}},
        [] { return std::chrono::year{2026} / 1 / 2; }, *state, bioStarConnection, attendanceDatabase, host);
    EXPECT_EQ(run.run(), common::RunOutcome::Completed);
    EXPECT_TRUE(host.errors.empty()) << host.errors[0];
    // A second connection sees only what the run has committed, so these queries also show that
    // the import did not leave its work in an open transaction.
    platform::FirebirdDatabase check;
    check.open(
        {.service = "localhost:" + databasePath, .user = "SYSDBA", .password = platform::Secret(std::string(sysdba))});
    EXPECT_EQ(check.queryText("SELECT EMP_NO || '/' || NAME || '/' || DEPARTMENT FROM EMP"), "42/ANN/3");
    EXPECT_EQ(check.queryText("SELECT BUTTON_NUMBER FROM BUTTON"), "00000042");
    EXPECT_EQ(check.queryText("SELECT DESCRIPTION FROM DEPARTMENTS"), "SALES");
}

// Shuts the database down on the server with every attachment forced off, the way a lost
// connection looks to the client, and brings it back online for the test's clean-up.
void forceShutdown(const std::string& service, const std::string& sysdba, bool online) {
    ASSERT_TRUE(testing_support::setDatabaseOnline(service, sysdba, online)) << "gfix failed";
}

TEST_F(LoopbackServerTest, ABrokenConnectionEndsTheRunWithoutEndingTheProcess) {
    store(password);
    fixtures::BioStarFixture biostar(data.file("BioStar.db"));
    biostar.addDepartment(3, "Sales");
    // Three people numbered 41 to 43, so that there is a row before the break, one at it and one
    // after it.
    for (int i = 1; i <= 3; ++i) {
        biostar.addUser({.userIdn = i,
                         .userId = std::to_string(i),
                         .name = "u",
                         .departmentIdn = 3,
                         .customFields = {{1, std::to_string(40 + i)}}});
    }
    platform::OdbcConnection bioStarConnection(biostar.connectionString());
    auto state = std::make_unique<RostermillState>();
    ImportRun run(
        common::ProgramEnvironment{program.path(), program.file("Rostermill.INI"), hklm.path(), {}},
        [] { return std::chrono::year{2026} / 1 / 2; }, *state, bioStarConnection, attendanceDatabase, host);
    const std::string service = "localhost:" + databasePath;
    // Must be set before the run starts. The host counts the pumps of the rows from 1, apart from
    // those made while BioStar is read, so the shutdown comes at a fixed place: row 1 is stored,
    // and row 2 is the first to meet the dead connection.
    host.onPump = [&](int pump) {
        if (pump == 2) forceShutdown(service, sysdba, false);
    };
    EXPECT_EQ(run.run(), common::RunOutcome::AttendanceFailed)
        << "the run ended normally on a database that was shut down";
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("shutdown"), std::string::npos) << host.errors[0];
    EXPECT_FALSE(run.isRunning());
    // The memo says where the run stopped, why, and what it had stored; nothing says
    // "Finished". Both name the database.
    ASSERT_GE(host.memo.size(), 3u);
    EXPECT_EQ(host.memo[1], "Stopped by an error at row 2 of 3");
    EXPECT_EQ(host.memo[2].rfind("connection shutdown", 0), 0u) << host.memo[2];
    EXPECT_NE(host.errors[0].find("(the attendance database \"" + service + "\")"), std::string::npos)
        << host.errors[0];
    // All lines after the first three must equal the summary, so an extra closing line would fail
    // here as well.
    EXPECT_EQ(std::vector<std::string>(host.memo.begin() + 3, host.memo.end()), summaryLines(run.counts()));
    EXPECT_EQ(run.counts().employeesAdded, 1);
    EXPECT_TRUE(host.informations.empty());
    // A lost connection is still open as far as the object knows: isAlive is already false, but
    // isOpen turns false only through close.
    EXPECT_FALSE(attendanceDatabase.isAlive());
    attendanceDatabase.close();  // must let go without talking to the server
    EXPECT_FALSE(attendanceDatabase.isOpen());
    // Has to come before the check below and before TearDown, since both attach to this same
    // database.
    forceShutdown(service, sysdba, true);
    platform::FirebirdDatabase check;
    check.open({.service = service, .user = "SYSDBA", .password = platform::Secret(std::string(sysdba))});
    // The employee counted before the break is really in the database, and nothing of rows 2 and 3
    // is.
    EXPECT_EQ(check.queryText("SELECT CAST(COUNT(*) AS VARCHAR(10)) FROM EMP"), "1");
}

}  // namespace
