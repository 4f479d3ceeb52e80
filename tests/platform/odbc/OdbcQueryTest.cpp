#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using fixtures::BioStarEvent;
using fixtures::BioStarFixture;
using platform::OdbcConnection;
using platform::OdbcError;
using platform::OdbcQuery;

class OdbcQueryTest : public ::testing::Test {
protected:
    OdbcQueryTest() : db(dir.file("BioStar.db")), connection(db.connectionString()) {}

    testing_support::TempDir dir;
    BioStarFixture db;
    OdbcConnection connection;
};

TEST_F(OdbcQueryTest, LogNumbersFrom2To31UpAreComparedUnsigned) {
    db.addEvents({{.logIdn = 2147483647}, {.logIdn = 2147483648LL}, {.logIdn = 4294967295LL}});
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT nEventLogIdn FROM TB_EVENT_LOG");
    query.addLine("WHERE nEventLogIdn > :LASTID ORDER BY nEventLogIdn");
    query.setParameter("LASTID", 2147483647LL);
    query.open();
    ASSERT_EQ(query.rowCount(), 2u);
    query.first();
    EXPECT_EQ(query.integer("nEventLogIdn"), 2147483648LL);
    query.next();
    EXPECT_EQ(query.integer("nEventLogIdn"), 4294967295LL);
    query.next();
    EXPECT_TRUE(query.eof());
}

TEST_F(OdbcQueryTest, ColumnsReadByNameAsTextOrIntegerWhateverTheirType) {
    db.addUser({.userIdn = 5, .userId = "0042", .name = "Ann", .customFields = {{3, " 77 "}}});
    db.addUser({.userIdn = 6, .userId = "43", .name = "Bob"});
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT U.nUserIdn, U.sUserID, C.sFieldValue3 FROM TB_USER U");
    query.addLine("JOIN TB_USER_CUSTOMINFO C ON C.nUserIdn = U.nUserIdn ORDER BY U.nUserIdn");
    query.open();
    ASSERT_EQ(query.rowCount(), 2u);
    EXPECT_EQ(query.text("nUserIdn"), "5");
    EXPECT_EQ(query.text("NUSERIDN"), "5") << "names match without regard to case";
    EXPECT_EQ(query.integer("sUserID"), 42);
    EXPECT_EQ(query.text("sUserID"), "0042");
    EXPECT_EQ(query.integer("sFieldValue3"), 77);
    query.next();
    EXPECT_TRUE(query.isNull("sFieldValue3"));
    EXPECT_EQ(query.text("sFieldValue3"), "");
    EXPECT_EQ(query.integer("sFieldValue3"), 0);
    EXPECT_THROW(query.integer("sUserName"), OdbcError) << "not in the result";
}

TEST_F(OdbcQueryTest, TextThatIsNotAWholeNumberRefusesToReadAsInteger) {
    db.addUser({.userIdn = 1, .userId = "12a"});
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT sUserID FROM TB_USER");
    query.open();
    EXPECT_THROW(query.integer("sUserID"), OdbcError);
}

TEST_F(OdbcQueryTest, ResultsLongerThanOneFetchBlockArriveWholeAndInOrder) {
    const std::size_t count = 5000;
    db.addEvents(count, [](std::size_t i) {
        return BioStarEvent{.logIdn = static_cast<long long>(i + 1), .readerIdn = static_cast<long long>(i % 7)};
    });
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT nEventLogIdn, nReaderIdn FROM TB_EVENT_LOG ORDER BY nEventLogIdn");
    query.open();
    ASSERT_EQ(query.rowCount(), count);
    std::size_t row = 0;
    for (query.first(); !query.eof(); query.next(), ++row) {
        ASSERT_EQ(query.integer("nEventLogIdn"), static_cast<long long>(row + 1));
        ASSERT_EQ(query.integer("nReaderIdn"), static_cast<long long>(row % 7));
    }
    EXPECT_EQ(row, count);
}

TEST_F(OdbcQueryTest, UnboundedTextColumnsAreFetchedToo) {
    db.execute("CREATE TABLE NOTES (nId INTEGER, sText TEXT)");
    db.execute("INSERT INTO NOTES VALUES (1, 'first'), (2, NULL), (3, 'third')");
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT * FROM NOTES ORDER BY nId");
    query.open();
    ASSERT_EQ(query.rowCount(), 3u);
    std::vector<std::string> texts;
    for (query.first(); !query.eof(); query.next()) texts.push_back(query.text("sText"));
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "", "third"}));
}

TEST_F(OdbcQueryTest, EmptyResultHasNoRows) {
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT * FROM TB_EVENT_DATA ORDER BY nEventIdn");
    query.open();
    EXPECT_EQ(query.rowCount(), 0u);
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.columnIndex("sName"), 1);
}

TEST_F(OdbcQueryTest, AStatementTheDatabaseRefusesReportsTheDriversMessage) {
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT nNoSuchColumn FROM TB_EVENT_LOG");
    try {
        query.open();
        FAIL() << "opened";
    } catch (const OdbcError& e) {
        EXPECT_NE(std::string(e.what()).find("no such column"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("SELECT"), std::string::npos) << "statement left out: " << e.what();
    }
    EXPECT_FALSE(query.isOpen());
}

TEST_F(OdbcQueryTest, AConnectionStringThatDoesNotOpenReportsTheDriverManagersMessage) {
    OdbcConnection bad("Driver=NoSuchDriver;Database=" + dir.file("x.db") + ";");
    try {
        bad.open();
        FAIL() << "opened";
    } catch (const OdbcError& e) {
        EXPECT_NE(std::string(e.what()).find("[unixODBC]"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(bad.isOpen());
}

TEST_F(OdbcQueryTest, ClosingAndReopeningTheConnectionWorks) {
    connection.open();
    connection.open();
    EXPECT_TRUE(connection.isOpen());
    connection.close();
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    connection.open();
    EXPECT_TRUE(connection.isOpen());
}

}  // namespace
