// ConnectDatabase and Database2 against real attendance database files (embedded engine),
// with the settings taken from a connection file in a temporary program folder.
#include "rostermill/run/HourwiseConnection.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/rostermill/run/ScriptedImportHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace rostermill;
using testing_support::HourwiseStoreValues;

namespace {

// Checks how connection settings become a server name and a parameter list, and what
// ConnectDatabase does with them. The first tests call serverNamePart directly; the others write a
// connection file into a temporary folder, run ConnectDatabase, and inspect Database2 and the
// error boxes gathered by the scripted host. Successful opens use a database file created for the
// test, and failing ones must leave one error and a closed database.
struct ServerNameCase {
    const char* name;
    int protocol;
    const char* expected;
};

class ServerNameTest : public ::testing::TestWithParam<ServerNameCase> {};

TEST_P(ServerNameTest, FormByProtocol) {
    const auto& row = GetParam();
    EXPECT_EQ(serverNamePart(static_cast<std::uint8_t>(row.protocol), "hwserver", "C:\\Hourwise\\Data\\", "HW.GDB"),
              row.expected);
}

// The parts are joined as they are, so the path must bring its own trailing backslash. Protocol 0
// ignores the server, 1 puts the host and a colon in front, and 2 puts the host between two
// leading backslashes and one more. The other values tried, 3 and 255, give an empty name.
INSTANTIATE_TEST_SUITE_P(Rows, ServerNameTest,
                         ::testing::Values(ServerNameCase{"Local", 0, "C:\\Hourwise\\Data\\HW.GDB"},
                                           ServerNameCase{"TcpIp", 1, "hwserver:C:\\Hourwise\\Data\\HW.GDB"},
                                           ServerNameCase{"NetBeui", 2, "\\\\hwserver\\C:\\Hourwise\\Data\\HW.GDB"},
                                           ServerNameCase{"Other", 3, ""}, ServerNameCase{"Highest", 255, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ParamsCase {
    const char* name;
    const char* user;
    const char* password;
};

class ParamsTest : public ::testing::TestWithParam<ParamsCase> {};

// The list Database2 ends up with after ConnectDatabase, whether or not the open works.
TEST_P(ParamsTest, ExactlyFiveLines) {
    const auto& row = GetParam();
    testing_support::TempDir program;
    testing_support::TempDir hklm;
    // No MISSING.FDB is created in this folder, so the open fails and the test sees the parameters
    // as they stand after a failure.
    testing_support::writeHourwiseStore(
        program.path(), hklm.path(),
        {.path = program.path(), .name = "MISSING.FDB", .user = row.user, .password = row.password});
    HourwiseDatabase Database2;
    // Six old lines against five expected ones: settings that were merely appended, or written
    // over the first five, would leave a line behind and fail the comparison.
    Database2.Params = {"LEFT=OVER", "A=B", "C=D", "E=F", "G=H", "I=J"};
    testing_support::ScriptedImportHost host;
    EXPECT_FALSE(ConnectDatabase(Database2, {program.path(), hklm.path()}, host));
    EXPECT_EQ(Database2.Params,
              (std::vector<std::string>{std::string("USER NAME=") + row.user, std::string("PASSWORD=") + row.password,
                                        "SERVER NAME=" + program.path() + "MISSING.FDB", "SQLQRYMODE=SERVER",
                                        "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"}));
    ASSERT_EQ(host.errors.size(), 1u);
    // The password never reaches the box.
    if (*row.password) {
        // The empty password is left out because searching for an empty string succeeds at
        // position 0, which would fail this check for every message.
        EXPECT_EQ(host.errors[0].find(row.password), std::string::npos) << host.errors[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ParamsTest,
                         ::testing::Values(ParamsCase{"Empty", "", ""}, ParamsCase{"Given", "HWUSER", "s3cr3t pw"}),
                         [](const auto& info) { return std::string(info.param.name); });

class ConnectDatabaseTest : public ::testing::Test {
protected:
    // Each test starts with its own HW.FDB, the file opened when a test's settings give no other
    // name.
    void SetUp() override { fixtures::createHourwiseDatabase(data.file("HW.FDB")); }

    void store(HourwiseStoreValues values) {
        // An empty path stands for this test's data folder, so a test names only the settings it
        // cares about.
        if (values.path.empty()) values.path = data.path();
        testing_support::writeHourwiseStore(program.path(), hklm.path(), values);
    }
    // Database2 and host are shared by repeated calls in one test, so the second call meets an
    // open database and errors add up.
    bool connect() { return ConnectDatabase(Database2, {program.path(), hklm.path()}, host); }

    testing_support::TempDir program;
    testing_support::TempDir hklm;
    // Declared before Database2 so that it is destroyed after it: the database object goes first,
    // while its folder still exists.
    testing_support::TempDir data;
    HourwiseDatabase Database2;
    testing_support::ScriptedImportHost host;
};

TEST_F(ConnectDatabaseTest, LocalPathOpensWithTheEmbeddedEngine) {
    store({.protocol = 0, .password = "anything"});
    // The failure text is evaluated only when the assertion fails, and it allows for a failure
    // that reported no error.
    ASSERT_TRUE(connect()) << (host.errors.empty() ? "" : host.errors[0]);
    EXPECT_TRUE(Database2.Connected());
    EXPECT_TRUE(Database2.isAlive());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ConnectDatabaseTest, AnOpenDatabaseIsReopenedWithFreshSettings) {
    store({.protocol = 0});
    ASSERT_TRUE(connect());
    fixtures::createHourwiseDatabase(data.file("OTHER.FDB"));
    // Rewrites the connection file while the database is still open on HW.FDB; the next call has
    // to read it again, not keep the old connection.
    store({.protocol = 0, .name = "OTHER.FDB"});
    ASSERT_TRUE(connect());
    EXPECT_EQ(Database2.paramValue("SERVER NAME"), data.file("OTHER.FDB"));
    EXPECT_TRUE(Database2.isAlive());
}

struct FailureCase {
    const char* name;
    int protocol;
    const char* databaseName;
    // A fragment that shows which location was tried. Protocol 7 has no server name form, so its
    // message quotes an empty file name.
    const char* expectedInMessage;
};

// Takes the parameter from WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class ConnectDatabaseFailureTest : public ConnectDatabaseTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConnectDatabaseFailureTest, ExactlyOneErrorBoxAndClosed) {
    const auto& row = GetParam();
    store({.protocol = 0});
    ASSERT_TRUE(connect());  // an open database must be closed by the failing call
    store({.protocol = static_cast<std::uint8_t>(row.protocol), .server = "nohost.invalid", .name = row.databaseName});
    EXPECT_FALSE(connect());
    EXPECT_FALSE(Database2.Connected());
    // The count covers both calls, so it also shows that the successful first one reported
    // nothing.
    ASSERT_EQ(host.errors.size(), 1u);
    const std::string& box = host.errors[0];
    // Finding the text at position 0 makes this a test for how the message starts, not just for
    // what it contains.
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
