// The attendance database layer against the loopback Firebird server (scripts/firebird-server
// start): passwords carried byte for byte, and a cancel that crosses the wire.
#include "platform/Termination.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/platform/firebird/LockWaitCancel.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/FreezingForwarder.h"
#include "tests/support/RequiredServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using platform::FirebirdDatabase;
using platform::FirebirdError;

namespace {

class FirebirdServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sysdba = testing_support::sysdbaPassword();
        if (sysdba.empty()) {
            SKIP_OR_FAIL_WITHOUT_SERVER("cannot read the SYSDBA password from " << testing_support::kSysdbaPasswordFile
                                                                                << "; the server is not tested");
        }
        if (!testing_support::firebirdServerListens()) {
            SKIP_OR_FAIL_WITHOUT_SERVER(
                "no Firebird server listens on 127.0.0.1:3050 (scripts/firebird-server start); the server is not "
                "tested");
        }
        const passwd* firebird = ::getpwnam("firebird");
        ASSERT_NE(firebird, nullptr) << "the firebird user does not exist";
        const std::string path = dir.file("HW.FDB");
        fixtures::createHourwiseDatabase(path);
        // The server runs as the firebird user and must read and write the file.
        ASSERT_EQ(::chown(path.c_str(), firebird->pw_uid, firebird->pw_gid), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
        service = "localhost:" + path;
    }

    void TearDown() override {
        for (const auto& user : users) {
            try {
                asSysdba().executeDirect("DROP USER " + user);
            } catch (const FirebirdError& e) {
                ADD_FAILURE() << "could not drop the test user " << user << ": " << e.what();
            }
        }
    }

    platform::FirebirdLocation location(const std::string& user, const std::string& password) const {
        return {.service = service, .user = user, .password = platform::Secret(std::string(password))};
    }

    FirebirdDatabase& asSysdba() {
        if (!admin.isOpen()) admin.open(location("SYSDBA", sysdba));
        return admin;
    }

    // A user of the test's own with that password; dropped at the end of the test.
    std::string createUser(const std::string& password) {
        std::random_device random;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08X", random());
        const std::string user = "FB_TEST_" + std::to_string(::getpid()) + "_" + suffix;
        std::string literal;
        for (char c : password) literal += c == '\'' ? std::string("''") : std::string(1, c);
        asSysdba().executeDirect("CREATE USER " + user + " PASSWORD '" + literal + "'");
        users.push_back(user);
        return user;
    }

    testing_support::TempDir dir;
    std::string sysdba;
    std::string service;
    FirebirdDatabase admin;
    std::vector<std::string> users;
};

// Nothing in a password is syntax: blanks, quotes of either kind, "=", ";", braces and the
// longest password the attach parameters carry all reach the server as they are.
struct PasswordCase {
    const char* name;
    std::string password;
};

void PrintTo(const PasswordCase& row, std::ostream* out) { *out << row.name; }

class FirebirdServerPasswordTest : public FirebirdServerTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(FirebirdServerPasswordTest, OpensWithThePasswordAsGiven) {
    const std::string password = GetParam().password;
    const std::string user = createUser(password);
    FirebirdDatabase db;
    db.open(location(user, password));
    EXPECT_EQ(db.queryText("SELECT CURRENT_USER FROM RDB$DATABASE"), user);
    db.close();
    // The same bytes but the last are another password.
    std::string wrong = password;
    wrong.back() = wrong.back() == 'x' ? 'y' : 'x';
    try {
        db.open(location(user, wrong));
        ADD_FAILURE() << "a wrong password opened";
    } catch (const FirebirdError& e) {
        EXPECT_NE(std::string(e.what()).find("user name and password are not defined"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FirebirdServerPasswordTest,
                         ::testing::Values(PasswordCase{"Blanks", " two  words "},
                                           PasswordCase{"DoubleQuotes", "\"say \"hi\"\""},
                                           PasswordCase{"SingleQuotes", "it's 'quoted'"},
                                           PasswordCase{"ConnectionTextSyntax", "a=b;c={d} user=x"},
                                           PasswordCase{"Longest", std::string(255, 'k')}),
                         [](const auto& info) { return std::string(info.param.name); });

// The cancel goes to the server beside the blocked call on the same connection.
TEST_F(FirebirdServerTest, CancelFromAnotherThreadEndsAWaitingStatement) {
    FirebirdDatabase db;
    db.open(location("SYSDBA", sysdba));
    FirebirdDatabase watcher;
    watcher.open(location("SYSDBA", sysdba));
    testing_support::expectCancelled(db, testing_support::cancelAWaitingUpdate(db, asSysdba(), watcher));
}

// A request to end the program ends a statement that waits for a row lock: the watch
// cancels it, and the caller sees an early end, not a database failure.
TEST_F(FirebirdServerTest, ARequestToEndEndsAWaitingStatementWithinSeconds) {
    platform::catchTerminationSignals();
    FirebirdDatabase db;
    db.open(location("SYSDBA", sysdba));
    FirebirdDatabase watcher;
    watcher.open(location("SYSDBA", sysdba));
    const auto ending = testing_support::interruptAWaitingUpdate(db, asSysdba(), watcher);
    platform::clearTerminationRequest();
    EXPECT_TRUE(ending.interrupted) << ending.failure;
    EXPECT_LT(ending.secondsAfterRequest, 5.0);
}

// A server that hangs answers neither the statement nor the cancel, which travels on the
// same connection: the connection is cut, and the statement ends as an early end within
// seconds; closing does not wait for the server either.
TEST_F(FirebirdServerTest, ARequestToEndEndsAStatementOnAFrozenServerWithinSeconds) {
    testing_support::FreezingForwarder forwarder("127.0.0.1", 3050);
    FirebirdDatabase db;
    db.open({.service = "127.0.0.1/" + std::to_string(forwarder.port()) + ":" + service.substr(service.find(':') + 1),
             .user = "SYSDBA",
             .password = platform::Secret(std::string(sysdba))});
    db.startTransaction();
    forwarder.freezeAfterServerBytes(0);
    platform::catchTerminationSignals();
    // Asked before the statement is sent: it reaches a server that no longer answers.
    ::kill(::getpid(), SIGTERM);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(db.executeDirect("UPDATE DEPARTMENTS SET DESCRIPTION = 'X'"), platform::Interrupted);
    db.close();
    platform::clearTerminationRequest();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

// The same for the attach: a server that accepts the connection and then hangs.
TEST_F(FirebirdServerTest, ARequestToEndEndsAnAttachToAFrozenServerWithinSeconds) {
    testing_support::FreezingForwarder forwarder("127.0.0.1", 3050);
    forwarder.freezeAfterServerBytes(0);
    platform::catchTerminationSignals();
    ::kill(::getpid(), SIGTERM);
    FirebirdDatabase db;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(db.open({.service = "127.0.0.1/" + std::to_string(forwarder.port()) + ":" +
                                     service.substr(service.find(':') + 1),
                          .user = "SYSDBA",
                          .password = platform::Secret(std::string(sysdba))}),
                 platform::Interrupted);
    platform::clearTerminationRequest();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_FALSE(db.isOpen());
}

}  // namespace
