// The BioStar access against real databases: a SQLite file through the SQLite3 driver (whose
// statements get their values written in) and a MariaDB database through MariaDB's driver
// (whose statements get "?" markers bound as 64-bit integers).
#include "platform/odbc/ConnectionTest.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/MariaDbBioStar.h"
#include "tests/support/RequireMariaDb.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace {

using fixtures::BioStarEvent;
using fixtures::BioStarFixture;
using fixtures::TextColumns;
using platform::OdbcConnection;
using platform::OdbcError;
using platform::OdbcQuery;

// One database and driver to run the shared tests on, with the kind of text columns its tables are
// made with.
struct Backend {
    // Becomes part of the test's name, so it must be unique among the backends and hold only
    // letters and digits.
    const char* name;
    bool mariaDb;
    TextColumns columns;
};

void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

// Runs each test once per backend on a database of its own. The connection only gets its string
// here: a test first adds its rows, then opens the connection itself. Members are destroyed in
// reverse order, so the connection goes before the database it points to, and the folder goes
// last.
class OdbcQueryOn : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam().mariaDb) {
            REQUIRE_MARIADB_SERVER();
            db = std::make_unique<fixtures::MariaDbBioStar>(GetParam().columns);
        } else {
            db = std::make_unique<BioStarFixture>(dir.file("BioStar.db"), GetParam().columns);
        }
        connection.setConnectionString(db->connectionString());
    }

    testing_support::TempDir dir;
    std::unique_ptr<fixtures::BioStarDatabase> db;
    OdbcConnection connection;
};

TEST_P(OdbcQueryOn, LogNumbersFrom2To31UpAreComparedUnsigned) {
    // The three numbers lie around the limit of a signed 32-bit integer. Taken as signed 32-bit
    // values, 2147483648 would be -2147483648 and 4294967295 would be -1, and neither would pass
    // the comparison with 2147483647.
    db->addEvents({{.logIdn = 2147483647}, {.logIdn = 2147483648LL}, {.logIdn = 4294967295LL}});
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
    // Stepping past the last row is allowed and is what makes eof() true; the loops in the other
    // tests end this way.
    query.next();
    EXPECT_TRUE(query.eof());
}

TEST_P(OdbcQueryOn, NegativeValuesKeepTheirSignWhereverTheParameterStands) {
    // With NEG = -5 the first condition is nDateTime > 5, which takes row 3 (6), and the second is
    // nDateTime = -10, which takes row 1. Row 2 (4) is there to be left out: if "--5" turned the
    // rest of the line into a comment, "nDateTime > 0" would give rows 2 and 3 instead.
    db->addEvents({{.logIdn = 1, .dateTime = -10}, {.logIdn = 2, .dateTime = 4}, {.logIdn = 3, .dateTime = 6}});
    connection.open();
    OdbcQuery query(connection);
    // 0 -(-5) is 5; written without care, "0 --5" would be 0 and a comment.
    query.addLine("SELECT nEventLogIdn FROM TB_EVENT_LOG WHERE nDateTime > 0 -:NEG OR nDateTime = :NEG - 5");
    query.addLine("ORDER BY nEventLogIdn");
    // Set once, the value serves both places where :NEG stands.
    query.setParameter("NEG", -5);
    query.open();
    std::vector<std::int64_t> found;
    for (query.first(); !query.eof(); query.next()) found.push_back(query.integer(0));
    EXPECT_EQ(found, (std::vector<std::int64_t>{1, 3}));
}

TEST_P(OdbcQueryOn, ColumnsReadByNameAsTextOrIntegerWhateverTheirType) {
    db->addUser({.userIdn = 5, .userId = "0042", .name = "Ann", .customFields = {{3, " 77 "}}});
    // This user gets no custom fields, yet the inner join below must still return a row for it,
    // with NULL in sFieldValue3.
    db->addUser({.userIdn = 6, .userId = "43", .name = "Bob"});
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT U.nUserIdn, U.sUserID, C.sFieldValue3 FROM TB_USER U");
    query.addLine("JOIN TB_USER_CUSTOMINFO C ON C.nUserIdn = U.nUserIdn ORDER BY U.nUserIdn");
    query.open();
    ASSERT_EQ(query.rowCount(), 2u);
    // Read without a call to first(): open() leaves the query on its first row.
    EXPECT_EQ(query.text("nUserIdn"), "5");
    EXPECT_EQ(query.textView(0), "5");
    EXPECT_EQ(query.text("NUSERIDN"), "5") << "names match without regard to case";
    // Leading zeros vanish in the number but stay in the text, so "0042" can be read either way
    // from the same column.
    EXPECT_EQ(query.integer("sUserID"), 42);
    EXPECT_EQ(query.text("sUserID"), "0042");
    EXPECT_EQ(query.integer("sFieldValue3"), 77);
    EXPECT_EQ(query.text("sFieldValue3"), " 77 ") << "blanks at both ends kept";
    query.next();
    EXPECT_TRUE(query.isNull("sFieldValue3"));
    // NULL reads as an empty text and as 0, so a caller who must tell it from a real "" or 0 has
    // to ask isNull().
    EXPECT_EQ(query.text("sFieldValue3"), "");
    EXPECT_EQ(query.integer("sFieldValue3"), 0);
    // A column outside the result and a row past the end are mistakes of the calling code, hence
    // std::logic_error and not an OdbcError.
    EXPECT_THROW(query.integer("sUserName"), std::logic_error) << "not in the result";
    query.next();
    EXPECT_THROW(query.text("nUserIdn"), std::logic_error) << "past the last row";
}

TEST_P(OdbcQueryOn, ResultsLongerThanOneFetchBlockArriveWholeAndInOrder) {
    const std::size_t count = 5000;
    db->addEvents(count, [](std::size_t i) {
        // Both values follow from the row's position, so a block that is lost, repeated or out of
        // order shows at the first wrong row.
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
    // The loop must also end after exactly as many rows as rowCount() promised.
    EXPECT_EQ(row, count);
}

TEST_P(OdbcQueryOn, LongTextsComeBackWholeAndExact) {
    // MariaDB's TEXT holds 64 KB; the value is larger, to come in several pieces.
    db->execute(std::string("CREATE TABLE NOTES (nId INTEGER, sText ") + (GetParam().mariaDb ? "MEDIUMTEXT" : "TEXT") +
                ", nAfter INTEGER)");
    std::string large;
    // The bytes E9 and FF, each followed by a blank, are not valid UTF-8, so a character
    // conversion on the way would change the text. The running number makes a piece that is
    // missing or doubled visible.
    for (int i = 0; large.size() < 300000; ++i) large += "line " + std::to_string(i) + " caf\xE9 \xFF ";
    db->execute("INSERT INTO NOTES VALUES (1, 'first ', 10), (2, NULL, 20), (3, '', 30), (4, '" + large + "', 40)");
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT * FROM NOTES ORDER BY nId");
    query.open();
    ASSERT_EQ(query.rowCount(), 4u);
    std::vector<std::optional<std::string>> texts;
    std::vector<std::int64_t> after;
    for (query.first(); !query.eof(); query.next()) {
        // The optional keeps NULL in row 2 apart from the empty text in row 3, which text() alone
        // would show as the same.
        texts.push_back(query.isNull("sText") ? std::nullopt : std::optional(query.text("sText")));
        after.push_back(query.integer("nAfter"));
    }
    EXPECT_EQ(texts, (std::vector<std::optional<std::string>>{"first ", std::nullopt, "", large}));
    EXPECT_EQ(after, (std::vector<std::int64_t>{10, 20, 30, 40})) << "columns after a long one";
}

// TEXT columns are bound with a small buffer and fetched in blocks like bounded ones: a value
// that does not fit, wherever it stands in a block, widens the buffer or is read in pieces,
// and comes back whole, its 8-bit bytes and its blanks at either end kept; so does one longer
// than its VARCHAR(n), which SQLite keeps, and no row before it goes missing. The read that
// keeps a window alive gives the same rows.
TEST_P(OdbcQueryOn, TextsLongerThanTheirBufferArriveWholeAmongShortOnes) {
    // In the bounded SQLite case the long values below exceed the declared 20 characters by far,
    // while the MariaDB column must be wide enough to store the one of 70000 bytes.
    const char* type = GetParam().mariaDb                             ? "MEDIUMTEXT"
                       : GetParam().columns == TextColumns::Unbounded ? "TEXT"
                                                                      : "VARCHAR(20)";
    db->execute(std::string("CREATE TABLE NOTES (nId INTEGER, sText ") + type + ", nAfter INTEGER)");
    // Builds a value of exactly the given length, which must be at least 4: two bytes in front,
    // two at the end, and a filling up to length - 2 between them. An odd seed fills with letters,
    // an even one with the byte A0.
    const auto valueOf = [](std::size_t length, int seed) {
        std::string value = " \xE9";
        while (value.size() + 2 < length) value += static_cast<char>(seed % 2 ? 'a' + value.size() % 26 : '\xA0');
        return value + "\xFF ";
    };
    // Lengths around the first buffer (256 bytes), one that widens it far, one past the widest.
    const std::size_t longLengths[] = {255, 256, 257, 1000, 70000};
    std::vector<std::string> expected;
    std::string values;
    for (int id = 1; id <= 3000; ++id) {
        // Long values stand at ids 577, 1154, 1731, 2308 and 2885, which give slots 1 to 5 and so
        // the lengths 255, 256, 257, 1000 and 70000. The rows around them hold short texts such as
        // "n578 ".
        const std::size_t slot = static_cast<std::size_t>(id) / 577;
        const bool isLong = id % 577 == 0 && slot <= std::size(longLengths);
        const std::string value = isLong ? valueOf(longLengths[slot - 1], id) : "n" + std::to_string(id) + " ";
        expected.push_back(value);
        std::string quoted;
        // A quote inside the value is doubled, or it would end the SQL literal early.
        for (const char c : value) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        values +=
            (values.empty() ? "(" : ",(") + std::to_string(id) + ",'" + quoted + "'," + std::to_string(id * 10) + ")";
        // Rows go in 500 at a time, which keeps each INSERT statement to a moderate size. The test
        // for the last id flushes the remainder should the number of rows stop being a multiple of
        // 500.
        if (id % 500 == 0 || id == 3000) {
            db->execute("INSERT INTO NOTES VALUES " + values);
            values.clear();
        }
    }
    connection.open();
    // Both ways of opening read the same table over the same open connection, each with a new
    // query, and must pass the same checks.
    for (const bool keepingAlive : {false, true}) {
        SCOPED_TRACE(keepingAlive ? "open(wait)" : "open()");
        OdbcQuery query(connection);
        query.addLine("SELECT nId, sText, nAfter FROM NOTES ORDER BY nId");
        std::vector<std::int64_t> progress;
        if (keepingAlive) {
            // The callback gets the number of rows read so far and returns true to go on; open()
            // then returns true for a read that ran to its end.
            EXPECT_TRUE(query.open({std::chrono::milliseconds(1), [&](std::int64_t rows) {
                                        progress.push_back(rows);
                                        return true;
                                    }}));
            // A run again for a wider buffer counts from 0 again.
            EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [&](std::int64_t rows) {
                return rows >= 0 && rows <= static_cast<std::int64_t>(expected.size());
            }));
        } else {
            query.open();
        }
        ASSERT_EQ(query.rowCount(), expected.size());
        std::size_t row = 0;
        for (query.first(); !query.eof(); query.next(), ++row) {
            ASSERT_EQ(query.text("sText"), expected[row]) << "row " << row;
            // The column behind the text shows that widening the buffer or reading in pieces did
            // not shift or lose the values that follow: row 0 must give 10, row 2999 must give
            // 30000.
            ASSERT_EQ(query.integer("nAfter"), static_cast<std::int64_t>((row + 1) * 10));
        }
    }
}

TEST_P(OdbcQueryOn, ResultsPastTheMemoryBoundComeBackFromANamelessFileInTmpdir) {
    // A folder separate from the one that holds the SQLite file, so that counting its entries
    // below sees nothing but what the query leaves there.
    testing_support::TempDir temporary;
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because setenv() may make the pointer returned by getenv() invalid.
    const std::string oldValue = old ? old : "";
    setenv("TMPDIR", temporary.path().c_str(), 1);
    const std::size_t count = 3000;
    db->addEvents(count, [](std::size_t i) {
        return BioStarEvent{.logIdn = static_cast<long long>(i + 1), .dateTime = -static_cast<long long>(i)};
    });
    connection.open();
    OdbcQuery query(connection);
    // Two integers for each of 3000 rows take far more than 1024 bytes, so the rows cannot all
    // stay in memory. The bound has to be set before open() reads them.
    query.setMemoryBound(1024);
    query.addLine("SELECT nEventLogIdn, nDateTime FROM TB_EVENT_LOG ORDER BY nEventLogIdn");
    query.open();
    // The rows belong to the query once open() has returned: they must stay readable with the
    // connection closed.
    connection.close();
    // Counted while the query still holds its rows, so the folder must look empty even with the
    // file in use.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary.path()), {}), 0) << "the file has no name";
    ASSERT_EQ(query.rowCount(), count);
    // The second pass checks that first() goes back to the start of rows kept in a file, too.
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t row = 0;
        for (query.first(); !query.eof(); query.next(), ++row) {
            ASSERT_EQ(query.integer(0), static_cast<long long>(row + 1));
            // The values run from 0 down to -2999, so the sign has to survive being written out
            // and read back.
            ASSERT_EQ(query.integer(1), -static_cast<long long>(row));
        }
        EXPECT_EQ(row, count);
    }
    // A variable that was not set is removed again, since an empty TMPDIR is not the same as none.
    if (old)
        setenv("TMPDIR", oldValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_P(OdbcQueryOn, EmptyResultHasNoRowsButItsColumns) {
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT * FROM TB_EVENT_DATA ORDER BY nEventIdn");
    query.open();
    EXPECT_EQ(query.rowCount(), 0u);
    // With no row to stand on, the query is at its end right after open().
    EXPECT_TRUE(query.eof());
    // Columns count from 0 and are known from the statement's result, so they can be looked up
    // without a row.
    EXPECT_EQ(query.columnIndex("sName"), 1);
}

TEST_P(OdbcQueryOn, AParameterWithoutAValueIsRefusedBeforeTheStatementRuns) {
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT nEventLogIdn FROM TB_EVENT_LOG WHERE nEventLogIdn > :LASTID");
    // Caught by hand because the message is checked as well; FAIL() ends the test if open() does
    // not throw.
    try {
        query.open();
        FAIL() << "opened";
    } catch (const std::logic_error& e) {
        // The message has to name the parameter that lacks a value, written with its colon as in
        // the SQL.
        EXPECT_NE(std::string(e.what()).find(":LASTID"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(query.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Databases, OdbcQueryOn,
                         ::testing::Values(Backend{"SqliteVarchar", false, TextColumns::Bounded},
                                           Backend{"SqliteText", false, TextColumns::Unbounded},
                                           Backend{"MariaDbVarchar", true, TextColumns::Bounded},
                                           Backend{"MariaDbText", true, TextColumns::Unbounded}),
                         [](const auto& info) { return std::string(info.param.name); });

// For behaviour that is tested on SQLite alone. The order of the members matters: the database
// file is made in the folder, and the connection takes its string from the database.
class OdbcQueryTest : public ::testing::Test {
protected:
    OdbcQueryTest() : db(dir.file("BioStar.db")), connection(db.connectionString()) {}

    testing_support::TempDir dir;
    BioStarFixture db;
    OdbcConnection connection;
};

TEST_F(OdbcQueryTest, TextThatIsNotAWholeNumberRefusesToReadAsInteger) {
    db.addUser({.userIdn = 1, .userId = "12a"});
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT sUserID FROM TB_USER");
    query.open();
    // Opening succeeds, since the text itself is fine; the refusal comes with the read as a
    // number. The leading digits must not be taken as 12.
    EXPECT_THROW(query.integer("sUserID"), OdbcError);
}

// SQLite keeps a text longer than its column's declared size; the fetch sizes its buffers
// by that declaration, finds the value did not fit, and reads the column again in pieces.
TEST_F(OdbcQueryTest, ATextLongerThanItsDeclaredSizeComesBackWhole) {
    // The blanks at both ends and the byte E9 would show trimming or conversion; the whole value
    // is 204 bytes long.
    const std::string longer = "  " + std::string(200, 'x') + "\xE9 ";
    db.addUser({.userIdn = 1, .userId = "1", .name = "Ann", .customFields = {{1, "short"}}});
    db.addUser({.userIdn = 2, .userId = "2", .name = "Bob", .customFields = {{1, longer}}});
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT C.nUserIdn, C.sFieldValue1, U.sUserName FROM TB_USER_CUSTOMINFO C");
    query.addLine("JOIN TB_USER U ON U.nUserIdn = C.nUserIdn ORDER BY C.nUserIdn");
    query.open();
    ASSERT_EQ(query.rowCount(), 2u);
    EXPECT_EQ(query.text("sFieldValue1"), "short");
    query.next();
    EXPECT_EQ(query.text("sFieldValue1"), longer);
    // This column comes after the long one in the same row, and must be right even though its
    // neighbour was read again.
    EXPECT_EQ(query.text("sUserName"), "Bob");
}

TEST_F(OdbcQueryTest, OtherColumnTypesReadAsTextAndAsInteger) {
    db.execute("CREATE TABLE KINDS (nId INTEGER, rValue REAL, dValue NUMERIC(10,2), tWhen DATETIME, bData BLOB)");
    // The driver reports a column declared INTEGER as 32-bit; its values are read as 64-bit.
    db.execute("INSERT INTO KINDS VALUES (5000000000, 2.75, -3.5, '2024-01-02 03:04:05', x'00FF41')");
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT * FROM KINDS");
    query.open();
    ASSERT_EQ(query.rowCount(), 1u);
    // The value needs more than 32 bits: cut to its lower 32 it would read as 705032704.
    EXPECT_EQ(query.integer("nId"), 5000000000LL);
    EXPECT_EQ(query.text("rValue"), "2.75");
    EXPECT_EQ(query.integer("rValue"), 2) << "cut toward zero";
    // For a negative number, cutting toward zero differs from rounding down: -3.5 gives -3, not
    // -4.
    EXPECT_EQ(query.integer("dValue"), -3);
    EXPECT_EQ(query.text("tWhen"), "2024-01-02 03:04:05");
    // The length is given because the value starts with a zero byte, at which a plain C string
    // would end. The literal is split so that the A is not taken as one more hex digit of \xFF.
    EXPECT_EQ(query.text("bData"), std::string("\0\xFF"
                                               "A",
                                               3));
}

TEST_F(OdbcQueryTest, AStatementTheDatabaseRefusesReportsTheDriversMessage) {
    connection.open();
    OdbcQuery query(connection);
    query.addLine("SELECT nNoSuchColumn FROM TB_EVENT_LOG");
    try {
        query.open();
        FAIL() << "opened";
    } catch (const OdbcError& e) {
        // SQLite's own wording must reach the caller, as it tells what is wrong with the
        // statement.
        EXPECT_NE(std::string(e.what()).find("no such column"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("SELECT"), std::string::npos) << "statement left out: " << e.what();
        // Refused by the database, not a lost connection.
        EXPECT_EQ(e.sqlState().size(), 5u) << e.sqlState();
        EXPECT_FALSE(e.isConnectionFailure()) << e.sqlState();
    }
    EXPECT_FALSE(query.isOpen());
}

TEST_F(OdbcQueryTest, AConnectionStringThatDoesNotOpenReportsTheDriverManagersMessage) {
    // No driver of this name exists, so the failure comes from the driver manager, before any
    // driver is at work.
    OdbcConnection bad("Driver=NoSuchDriver;Database=" + dir.file("x.db") + ";");
    try {
        bad.open();
        FAIL() << "opened";
    } catch (const OdbcError& e) {
        EXPECT_NE(std::string(e.what()).find("[unixODBC]"), std::string::npos) << e.what();
        // Each record keeps the state the driver manager gave it.
        ASSERT_FALSE(e.diagnostics().empty());
        EXPECT_EQ(e.sqlState().size(), 5u) << e.sqlState();
    }
    EXPECT_FALSE(bad.isOpen());
}

TEST_F(OdbcQueryTest, ClosingAndReopeningTheConnectionWorks) {
    connection.open();
    // The repeated calls show that open() on an open connection and close() on a closed one do no
    // harm and leave the state as it was.
    connection.open();
    EXPECT_TRUE(connection.isOpen());
    connection.close();
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    connection.open();
    EXPECT_TRUE(connection.isOpen());
}

// The program's own fault, not BioStar's: it never reaches the user as a database failure.
TEST_F(OdbcQueryTest, AQueryOnAClosedConnectionFailsClearly) {
    OdbcQuery query(connection);
    query.addLine("SELECT * FROM TB_USER");
    EXPECT_THROW(query.open(), std::logic_error);
    EXPECT_FALSE(query.isOpen());
}

struct MissingFileCase {
    const char* name;
    std::string database;  // appended to the test folder; "-" for no Database= at all
    std::string shown;     // expected in the message, after the test folder is put in
};

void PrintTo(const MissingFileCase& c, std::ostream* os) { *os << c.name; }

// Takes its parameter through WithParamInterface because TestWithParam would bring in
// ::testing::Test a second time beside the one from OdbcQueryTest.
class SqliteFileThatDoesNotOpen : public OdbcQueryTest, public ::testing::WithParamInterface<MissingFileCase> {};

// A typo in the path used to leave an empty database behind and fail later with
// "no such table: TB_USER"; now nothing is created and the failure says what is wrong,
// in the programs and in the builder's "Test connection" alike.
TEST_P(SqliteFileThatDoesNotOpen, CreatesNothingAndSaysWhy) {
    const MissingFileCase& c = GetParam();
    std::string shown = c.shown;
    // The test folder is known only at run time, so "DIR/" stands for it in the table. Its path
    // ends in a slash, as the connection string below also relies on: with "/tmp/t/",
    // "DIR/BioStr.db" becomes "/tmp/t/BioStr.db".
    if (auto at = shown.find("DIR/"); at != std::string::npos) shown.replace(at, 4, dir.path());
    const std::string text =
        c.database == "-" ? "Driver=SQLite3;" : "Driver=SQLite3;Database=" + dir.path() + c.database + ";";
    OdbcConnection missing(text);
    try {
        missing.open();
        FAIL() << "opened";
    } catch (const OdbcError& e) {
        EXPECT_NE(std::string(e.what()).find("[SQLite]"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(shown), std::string::npos) << e.what();
    }
    // The same string must fail with the same words here, but as a returned result instead of an
    // exception.
    const auto tested = platform::testConnection(text);
    EXPECT_FALSE(tested.succeeded);
    EXPECT_NE(tested.message.find(shown), std::string::npos) << tested.message;
    // The one entry is the fixture's own database; a file or folder created by either attempt
    // would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "only BioStar.db";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SqliteFileThatDoesNotOpen,
    ::testing::Values(MissingFileCase{"NoSuchFile", "BioStr.db", "database file \"DIR/BioStr.db\" not found"},
                      MissingFileCase{"NoSuchFolder", "nowhere/BioStar.db",
                                      "database file \"DIR/nowhere/BioStar.db\" not found"},
                      MissingFileCase{"AFolder", "", "\"DIR/\" is a folder, not a database file"},
                      MissingFileCase{"NoFileNamed", "-", "the connection string names no database file"},
                      // The driver knows no braces: the program's options must reach it anyway.
                      MissingFileCase{"BracedPasswordBehindIt", "BioStr.db;PWD={Se;c}}ret}",
                                      "database file \"DIR/BioStr.db\" not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OdbcQueryTest, AStringThatAllowsCreatingIsRespected) {
    const std::string path = dir.file("New.db");
    // NoCreat is given by the string itself, so the program does not put its own NoCreat=1 in
    // front and the driver may create the file.
    OdbcConnection creating("Driver=SQLite3;Database=" + path + ";NoCreat=0;");
    creating.open();
    creating.close();
    EXPECT_TRUE(testing_support::fileExists(path));
}

}  // namespace

namespace {

// A statement that SQLite works on for minutes before its first row.
constexpr const char* kSlowStatement =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) SELECT count(*) FROM c";

TEST_F(OdbcQueryTest, AReadStoppedWhileTheStatementRunsEndsWithinASecondAndKeepsNothing) {
    using Clock = std::chrono::steady_clock;
    connection.open();
    OdbcQuery query(connection);
    // Its single row is a count over all the generated numbers, so nothing can arrive before the
    // whole work is done.
    query.addLine(kSlowStatement);
    const Clock::time_point start = Clock::now();
    // Set just before the callback asks to stop, so the time checked below covers the stopping
    // alone and not the 300 ms of waiting before it.
    Clock::time_point stopped{};
    int calls = 0;
    // The callback lets the statement run for 300 ms, about a dozen calls at 25 ms each, and then
    // returns false. That ends the read, and open() reports it by returning false, not by
    // throwing.
    const bool opened = query.open({std::chrono::milliseconds(25), [&](std::int64_t rows) {
                                        EXPECT_EQ(rows, 0) << "no row while the statement runs";
                                        ++calls;
                                        if (Clock::now() - start < std::chrono::milliseconds(300)) return true;
                                        stopped = Clock::now();
                                        return false;
                                    }});
    const Clock::time_point returned = Clock::now();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(query.isOpen());
    EXPECT_EQ(query.rowCount(), 0u);
    // Asks for just more than one call, since a busy machine may make far fewer than the interval
    // allows.
    EXPECT_GT(calls, 1) << "the caller's thread was free while the statement ran";
    EXPECT_LT(returned - stopped, std::chrono::seconds(1));
    // The connection serves the next statement.
    query.clearSql();
    query.addLine("SELECT count(*) FROM TB_EVENT_LOG");
    EXPECT_TRUE(query.open({std::chrono::milliseconds(25), [](std::int64_t) { return true; }}));
    EXPECT_EQ(query.integer(0), 0);
}

TEST_F(OdbcQueryTest, AFailureOfAReadThatKeepsTheCallerFreeReachesTheCaller) {
    // The callback always agrees to go on, so a read that ends early here ends by its own failure
    // and not by a stop.
    const OdbcQuery::Wait wait{std::chrono::milliseconds(25), [](std::int64_t) { return true; }};
    OdbcQuery query(connection);
    query.addLine("SELECT * FROM NO_SUCH_TABLE");
    EXPECT_THROW(query.open(wait), std::logic_error) << "the connection is closed";
    connection.open();
    // The same query, with its text unchanged, gets as far as the database once the connection is
    // open; now the missing table is the database's complaint, hence the other exception.
    EXPECT_THROW(query.open(wait), OdbcError);
    EXPECT_FALSE(query.isOpen());
}

}  // namespace
