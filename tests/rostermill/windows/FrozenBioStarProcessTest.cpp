// `rostermill import` on a BioStar server that hangs in the middle of the user query's result
// (a forwarder that stops, never the shared server itself), with the attendance database
// already attached: SIGTERM ends it within 5 s with its status and nothing imported, and the
// next run on a server that answers imports every user once.
#include "tests/fixtures/MariaDbBioStar.h"
#include "tests/rostermill/windows/RostermillDeployment.h"
#include "tests/support/FreezingForwarder.h"
#include "tests/support/RequireMariaDb.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

namespace {

std::string throughForwarder(std::string connectionString, int port) {
    const std::string own = ";Port=" + std::to_string(fixtures::kMariaDbPort) + ";";
    connectionString.replace(connectionString.find(own), own.size(), ";Port=" + std::to_string(port) + ";");
    return connectionString;
}

TEST(RostermillFrozenBioStar, SigtermEndsTheImportWithinFiveSecondsAndNothingIsImported) {
    REQUIRE_MARIADB_SERVER();
    rostermill_test::RostermillDeployment deployment;
    fixtures::MariaDbBioStar bioStar;
    bioStar.addDepartment(3, "Sales");
    constexpr int kUsers = 3000;
    std::vector<fixtures::BioStarUser> users;
    for (int i = 1; i <= kUsers; ++i) {
        users.push_back({.userIdn = i,
                         .userId = std::to_string(i),
                         .name = "A user with a name long enough to fill the result " + std::to_string(i),
                         .departmentIdn = 3,
                         .customFields = {{2, "E" + std::to_string(i)}}});
    }
    bioStar.addUsers(users);
    testing_support::FreezingForwarder forwarder(fixtures::kMariaDbHost, fixtures::kMariaDbPort);
    // Past the connection's own exchange, inside the user query's result (hundreds of KB).
    forwarder.freezeAfterServerBytes(64 * 1024);
    common::writeConnectionString(deployment.registryRoot(),
                                  throughForwarder(bioStar.connectionString(), forwarder.port()));

    QProcess rostermill;
    deployment.start(rostermill, {"import"}, {}, "rostermill");
    ASSERT_TRUE(testing_support::waitFor([&] { return forwarder.frozen(); }, std::chrono::seconds(60)))
        << "the import never sent its user query";
    const auto asked = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(rostermill.processId()), SIGTERM);
    const bool ended = rostermill.waitForFinished(5000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (!ended) {
        rostermill.kill();
        rostermill.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "still running 5 s after SIGTERM";
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(rostermill.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rostermill.exitCode(), 128 + SIGTERM) << rostermill.readAllStandardError().toStdString();
    EXPECT_EQ(fixtures::readHourwiseRows(deployment.databasePath(), "SELECT COUNT(*) FROM EMP"),
              (fixtures::HourwiseRows{{"0"}}));

    common::writeConnectionString(deployment.registryRoot(), bioStar.connectionString());
    QProcess next;
    deployment.start(next, {"import"}, {}, "rostermill");
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(fixtures::readHourwiseRows(deployment.databasePath(), "SELECT COUNT(*) FROM EMP"),
              (fixtures::HourwiseRows{{std::to_string(kUsers)}}));
}

}  // namespace
