// The attendance database's location as the store gives it, and connectDatabase against real
// attendance database files (embedded engine), with the settings taken from a connection file
// in a temporary program folder.
#include "platform/firebird/FirebirdDatabase.h"
#include "rostermill/run/AttendanceConnection.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/rostermill/run/ScriptedImportHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace rostermill;
using testing_support::HourwiseStoreValues;

namespace {

struct ServiceCase {
    const char* name;
    int protocol;
    const char* expected;
};

class ServiceTest : public ::testing::TestWithParam<ServiceCase> {};

// Protocol 0 gives the bare path, 1 puts "hwserver:" before it and 2 puts "\\hwserver\" before it.
// Any other stored number, here 3 and 255, gives an empty string instead of falling back to a
// local path.
TEST_P(ServiceTest, FormByProtocol) {
    const auto& row = GetParam();
    AttendanceLocation location;
    location.protocol = common::protocolFromStored(row.protocol);
    location.server = "hwserver";
    location.path = "C:\\Hourwise\\Data\\";
    location.name = "HW.GDB";
    EXPECT_EQ(location.service(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServiceTest,
                         ::testing::Values(ServiceCase{"Local", 0, "C:\\Hourwise\\Data\\HW.GDB"},
                                           ServiceCase{"TcpIp", 1, "hwserver:C:\\Hourwise\\Data\\HW.GDB"},
                                           ServiceCase{"NetBeui", 2, "\\\\hwserver\\C:\\Hourwise\\Data\\HW.GDB"},
                                           ServiceCase{"Other", 3, ""}, ServiceCase{"Highest", 255, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StoredLoginCase {
    const char* name;
    const char* user;
    const char* password;
};

class StoredLoginTest : public ::testing::TestWithParam<StoredLoginCase> {};

// The user and the plain password reach the location as stored, empty ones included; a
// failed attach shows one box, which never holds the password.
TEST_P(StoredLoginTest, ReachTheLocationAndNeverTheBox) {
    const auto& row = GetParam();
    testing_support::TempDir program;
    testing_support::TempDir hklm;
    // The protocol is left at its default of 0, so service() below is the folder and the name
    // without a server. No database is created under that name, which makes the attach fail.
    testing_support::writeHourwiseStore(
        program.path(), hklm.path(),
        {.path = program.path(), .name = "MISSING.FDB", .user = row.user, .password = row.password});
    testing_support::ScriptedImportHost host;
    const AttendanceLocation location = loadAttendanceLocation(program.path(), hklm.path(), host);
    EXPECT_EQ(location.user, row.user);
    EXPECT_EQ(location.password.reveal(), row.password);
    EXPECT_EQ(location.service(), program.path() + "MISSING.FDB");

    platform::FirebirdDatabase attendanceDatabase;
    EXPECT_FALSE(connectDatabase(attendanceDatabase, location, host));
    ASSERT_EQ(host.errors.size(), 1u);
    // An empty password would be found at position 0 of any text, so the search means something
    // only for the row that has one.
    if (*row.password) {
        EXPECT_EQ(host.errors[0].find(row.password), std::string::npos) << host.errors[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StoredLoginTest,
                         ::testing::Values(StoredLoginCase{"Empty", "", ""},
                                           StoredLoginCase{"Given", "HWUSER", "s3cr3t pw"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps the connection file, the registry root and the databases in three separate folders. A test
// calls store() to write the settings and then connect() to read them back and open the database.
class ConnectDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { fixtures::createHourwiseDatabase(data.file("HW.FDB")); }

    // An empty path stands for the data folder, so a test names only the settings it cares about.
    // The values are taken by copy to be filled in here.
    void store(HourwiseStoreValues values) {
        if (values.path.empty()) values.path = data.path();
        testing_support::writeHourwiseStore(program.path(), hklm.path(), values);
    }
    // Loads the location anew on each call, so a second connect() sees what the last store()
    // wrote.
    bool connect() {
        return connectDatabase(attendanceDatabase, loadAttendanceLocation(program.path(), hklm.path(), host), host);
    }

    testing_support::TempDir program;
    testing_support::TempDir hklm;
    testing_support::TempDir data;
    // Declared after the folders and therefore destroyed before them, so the connection is gone
    // before the folder that holds its file.
    platform::FirebirdDatabase attendanceDatabase;
    testing_support::ScriptedImportHost host;
};

TEST_F(ConnectDatabaseTest, LocalPathOpensWithTheEmbeddedEngine) {
    // The embedded engine does not check passwords, so a made-up one must not keep the file from
    // opening.
    store({.protocol = 0, .password = "anything"});
    ASSERT_TRUE(connect()) << (host.errors.empty() ? "" : host.errors[0]);
    EXPECT_TRUE(attendanceDatabase.isOpen());
    EXPECT_TRUE(attendanceDatabase.isAlive());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ConnectDatabaseTest, AnOpenDatabaseIsReopenedWithFreshSettings) {
    store({.protocol = 0});
    ASSERT_TRUE(connect());
    fixtures::createHourwiseDatabase(data.file("OTHER.FDB"));
    store({.protocol = 0, .name = "OTHER.FDB"});
    // The database is still open from the first connect(), so this call has to drop that
    // connection and not keep it because it is alive.
    ASSERT_TRUE(connect());
    EXPECT_TRUE(attendanceDatabase.isAlive());
    // The reopened connection is the other file's: a row written now is found there only.
    attendanceDatabase.executeDirect("INSERT INTO DEPARTMENTS (CODE, DESCRIPTION) VALUES ('9', 'OTHER')");
    attendanceDatabase.close();
    EXPECT_EQ(fixtures::readHourwiseRows(data.file("OTHER.FDB"), "SELECT CODE FROM DEPARTMENTS").size(), 1u);
    EXPECT_TRUE(fixtures::readHourwiseRows(data.file("HW.FDB"), "SELECT CODE FROM DEPARTMENTS").empty());
}

struct FailureCase {
    const char* name;
    int protocol;
    const char* databaseName;
    // A part of the message that only this row's location can produce. Protocol 7 has no service
    // form, so its message names an empty file, while the NetBEUI row looks for the server prefix
    // "\\nohost.invalid\" and leaves out the temporary folder, which changes from run to run.
    const char* expectedInMessage;
};

// ConnectDatabaseTest already derives from ::testing::Test, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class ConnectDatabaseFailureTest : public ConnectDatabaseTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConnectDatabaseFailureTest, ExactlyOneErrorBoxAndClosed) {
    const auto& row = GetParam();
    store({.protocol = 0});
    ASSERT_TRUE(connect());  // an open database must be closed by the failing call
    // The name ending in ".invalid" is reserved and never resolves, so the rows with a server fail
    // without depending on a real host. The cast is needed because braces allow no narrowing from
    // int.
    store({.protocol = static_cast<std::uint8_t>(row.protocol), .server = "nohost.invalid", .name = row.databaseName});
    EXPECT_FALSE(connect());
    EXPECT_FALSE(attendanceDatabase.isOpen());
    // Counts the boxes of both calls, so the successful first connect must have shown none.
    ASSERT_EQ(host.errors.size(), 1u);
    const std::string& box = host.errors[0];
    // A search from the end that may start only at position 0 finds the text just when the box
    // begins with it.
    EXPECT_EQ(box.rfind("Error opening database [", 0), 0u) << box;
    EXPECT_EQ(box.back(), ']') << box;
    EXPECT_NE(box.find(row.expectedInMessage), std::string::npos) << box;
    EXPECT_EQ(box.find("service="), std::string::npos) << box;
}

// The first connect in each row succeeds on HW.FDB; the rows then point elsewhere.
INSTANTIATE_TEST_SUITE_P(Rows, ConnectDatabaseFailureTest,
                         ::testing::Values(FailureCase{"MissingFile", 0, "MISSING.FDB", "MISSING.FDB"},
                                           FailureCase{"UnknownHost", 1, "HW.FDB", "nohost.invalid"},
                                           FailureCase{"NetBeuiForm", 2, "HW.FDB", "\\\\nohost.invalid\\"},
                                           FailureCase{"UnknownProtocol", 7, "HW.FDB", "for file \"\""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
