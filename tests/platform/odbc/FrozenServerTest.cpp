// A BioStar server that hangs in the middle of a result: the fetch does not wait for it for
// ever. It is given up when the server has not answered for the set time, and cut short
// within seconds of a request to end the program, although the driver is blocked in a
// read that no cancel reaches.
#include "platform/Termination.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"
#include "tests/fixtures/FrozenMariaDbBioStar.h"
#include "tests/support/RequireMariaDb.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMidFetch = 64 * 1024;

class FrozenServer : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_MARIADB_SERVER();
        bioStar_ = std::make_unique<fixtures::FrozenMariaDbBioStar>();
        connection_.setConnectionString(bioStar_->connectionString());
        connection_.open();
        query_ = std::make_unique<platform::OdbcQuery>(connection_);
        query_->addLine("SELECT nEventLogIdn, nDateTime, nReaderIdn, nUserID FROM TB_EVENT_LOG ORDER BY nEventLogIdn");
    }
    void TearDown() override { platform::clearTerminationRequest(); }

    std::unique_ptr<fixtures::FrozenMariaDbBioStar> bioStar_;
    platform::OdbcConnection connection_;
    std::unique_ptr<platform::OdbcQuery> query_;
};

TEST_F(FrozenServer, AFlowingResultIsReadWholeWithinTheLimit) {
    connection_.setNoAnswerLimit(std::chrono::seconds(1), "the test's limit");
    query_->open();
    EXPECT_EQ(static_cast<std::int64_t>(query_->rowCount()), bioStar_->events());
}

TEST_F(FrozenServer, NoAnswerForTheSetTimeEndsTheFetchWithAMessageNamingTheSetting) {
    connection_.setNoAnswerLimit(std::chrono::seconds(2), "\"Answer Timeout\" of [BioStar] in the test's file");
    bioStar_->forwarder().freezeAfterServerBytes(kMidFetch);
    const auto start = Clock::now();
    try {
        query_->open();
        FAIL() << "the fetch from a frozen server returned";
    } catch (const platform::OdbcError& e) {
        EXPECT_STREQ(e.what(),
                     "BioStar did not answer within 2 seconds (the time is set by \"Answer Timeout\" of [BioStar] in "
                     "the test's file).");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(bioStar_->forwarder().frozen());
    EXPECT_GE(seconds, 2.0);
    EXPECT_LT(seconds, 2.0 + 5.0);
}

TEST_F(FrozenServer, ARequestToEndCutsTheFetchShortWithinSeconds) {
    platform::catchTerminationSignals();
    bioStar_->forwarder().freezeAfterServerBytes(kMidFetch);
    Clock::time_point asked{};
    std::thread requester([&] {
        if (!testing_support::waitFor([&] { return bioStar_->forwarder().frozen(); })) return;
        asked = Clock::now();
        ::kill(::getpid(), SIGTERM);
    });
    EXPECT_THROW(query_->open(), platform::Interrupted);
    const auto ended = Clock::now();
    requester.join();
    ASSERT_NE(asked, Clock::time_point{}) << "the forwarder never froze";
    EXPECT_LT(std::chrono::duration<double>(ended - asked).count(), 5.0);
    // The connection is let go without waiting for the server either.
    const auto closing = Clock::now();
    connection_.close();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - closing).count(), 5.0);
}

// A server that accepts the connection and then hangs: a request to end ends the connect
// within seconds too, instead of after the login time-out.
TEST(FrozenServerAtConnect, ARequestToEndEndsTheConnectWithinSeconds) {
    REQUIRE_MARIADB_SERVER();
    fixtures::FrozenMariaDbBioStar bioStar(1000);
    bioStar.forwarder().freezeAfterServerBytes(0);
    platform::catchTerminationSignals();
    ::kill(::getpid(), SIGTERM);
    platform::OdbcConnection connection(bioStar.connectionString());
    const auto start = Clock::now();
    EXPECT_THROW(connection.open(), platform::Interrupted);
    platform::clearTerminationRequest();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
    EXPECT_FALSE(connection.isOpen());
}

}  // namespace
