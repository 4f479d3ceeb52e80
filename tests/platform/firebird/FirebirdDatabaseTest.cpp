// The attendance database layer against real Firebird database files, embedded engine.
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/platform/firebird/LockWaitCancel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <vector>

using platform::FirebirdDatabase;
using platform::FirebirdError;
using platform::FirebirdStatement;
using platform::ParameterKind;

namespace {

class FirebirdDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("HW.FDB");
        fixtures::createHourwiseDatabase(path);
        db.open({.service = path, .user = "SYSDBA"});
    }

    testing_support::TempDir dir;
    std::string path;
    FirebirdDatabase db;
};

std::unique_ptr<FirebirdStatement> departmentInsert(FirebirdDatabase& db) {
    return std::make_unique<FirebirdStatement>(
        db, std::vector<std::string>{"INSERT INTO DEPARTMENTS", "(CODE,DESCRIPTION)", "VALUES", "(:CODE,:DESCRIPTION)"},
        std::vector<platform::ParameterSpec>{{"CODE", ParameterKind::Text}, {"DESCRIPTION", ParameterKind::Text}});
}

TEST_F(FirebirdDatabaseTest, CommittedRowsStayAndRolledBackRowsGo) {
    FirebirdStatement insert(db, {"INSERT INTO DEPARTMENTS (CODE,DESCRIPTION) VALUES (:CODE,:DESCRIPTION)"},
                             {{"CODE", ParameterKind::Text}, {"DESCRIPTION", ParameterKind::Text}});
    db.startTransaction();
    insert.setText("CODE", "3");
    insert.setText("DESCRIPTION", "SALES");
    insert.execute();
    db.commit();
    db.startTransaction();
    insert.setText("CODE", "7");
    insert.setText("DESCRIPTION", "WORKSHOP");
    insert.execute();
    db.rollback();
    db.close();
    EXPECT_EQ(fixtures::readHourwiseRows(path, "SELECT CODE, DESCRIPTION FROM DEPARTMENTS"),
              (fixtures::HourwiseRows{{"3", "SALES"}}));
}

TEST_F(FirebirdDatabaseTest, RepeatedKeyIsRefusedWithFirebirdsOwnText) {
    FirebirdStatement insert(db, {"INSERT INTO DEPARTMENTS (CODE,DESCRIPTION) VALUES (:CODE,:DESCRIPTION)"},
                             {{"CODE", ParameterKind::Text}, {"DESCRIPTION", ParameterKind::Text}});
    insert.setText("CODE", "3");
    insert.setText("DESCRIPTION", "SALES");
    db.startTransaction();
    insert.execute();
    db.commit();
    db.startTransaction();
    try {
        insert.execute();
        FAIL() << "a repeated key was accepted";
    } catch (const FirebirdError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("PRIMARY or UNIQUE KEY"), std::string::npos) << text;
        EXPECT_EQ(text.find("INSERT INTO"), std::string::npos) << "the statement leaked into: " << text;
        EXPECT_TRUE(platform::isRowAlreadyThere(e));
    }
    db.rollback();
}

// Firebird's text is worded only when asked for, from copies of what the failure named: a
// later failure on the same connection does not change an earlier error's text.
TEST_F(FirebirdDatabaseTest, AnErrorKeepsItsOwnTextThroughLaterFailures) {
    db.executeDirect("INSERT INTO DEPARTMENTS (CODE) VALUES ('3')");
    std::optional<FirebirdError> first;
    try {
        db.executeDirect("INSERT INTO DEPARTMENTS (CODE) VALUES ('3')");
    } catch (const FirebirdError& e) {
        first = e;
    }
    ASSERT_TRUE(first);
    // Enough failures naming other things for the client to have reused its own storage.
    for (int i = 0; i < 200; ++i) {
        EXPECT_THROW(db.executeDirect("INSERT INTO NOSUCH_TABLE_NUMBER_" + std::to_string(i) + " (CODE) VALUES ('3')"),
                     FirebirdError);
    }
    const FirebirdError copy = *first;
    const std::string text = copy.what();
    EXPECT_NE(text.find("PK_DEPARTMENTS"), std::string::npos) << text;
    EXPECT_NE(text.find("\"DEPARTMENTS\""), std::string::npos) << text;
    EXPECT_EQ(text.find("NOSUCH"), std::string::npos) << text;
    EXPECT_EQ(text, std::string(first->what()));
}

// Only a key that holds the value already makes a row "there already"; a value the table
// refuses for another reason is a failure of its own.
struct RefusalCase {
    const char* name;
    std::vector<std::string> before;  // each committed on its own first
    const char* insert;
    bool alreadyThere;
    long sqlCode;
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class FirebirdRefusalTest : public FirebirdDatabaseTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FirebirdRefusalTest, TellsARowThatIsThereFromOtherRefusals) {
    const auto& row = GetParam();
    for (const auto& statement : row.before) db.executeDirect(statement);
    db.startTransaction();
    try {
        db.executeDirect(row.insert);
        ADD_FAILURE() << "the insert was accepted";
    } catch (const FirebirdError& e) {
        EXPECT_FALSE(e.codes().empty()) << e.what();
        EXPECT_EQ(platform::isRowAlreadyThere(e), row.alreadyThere) << e.what();
        EXPECT_EQ(e.sqlCode(), row.sqlCode) << e.what();
    }
    db.rollback();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirebirdRefusalTest,
    ::testing::Values(
        RefusalCase{"PrimaryKey",
                    {"INSERT INTO DEPARTMENTS (CODE) VALUES ('3')"},
                    "INSERT INTO DEPARTMENTS (CODE) VALUES ('3')",
                    true,
                    -803},
        RefusalCase{"UniqueIndexWithoutConstraint",
                    {"CREATE UNIQUE INDEX UX_HOLDER ON BUTTON (BUTTON_HLDR)",
                     "INSERT INTO BUTTON (BUTTON_NUMBER, BUTTON_HLDR) VALUES ('1', 'X')"},
                    "INSERT INTO BUTTON (BUTTON_NUMBER, BUTTON_HLDR) VALUES ('2', 'X')",
                    true,
                    -803},
        RefusalCase{"ValueTooLong", {}, "INSERT INTO DEPARTMENTS (CODE) VALUES ('12345678901')", false, -802},
        RefusalCase{"MissingValue", {}, "INSERT INTO DEPARTMENTS (DESCRIPTION) VALUES ('X')", false, -625},
        RefusalCase{"CheckConstraint",
                    {"ALTER TABLE EMP ADD CONSTRAINT CK_D CHECK (DISCHARGED IN ('Y', 'N'))"},
                    "INSERT INTO EMP (EMP_NO, DISCHARGED) VALUES ('1', 'Q')",
                    false,
                    -297},
        RefusalCase{"MissingTable", {}, "INSERT INTO NOSUCH (CODE) VALUES ('3')", false, -204}),
    [](const auto& info) { return std::string(info.param.name); });

// Every transaction, begun explicitly or around a lone statement, is read committed with a
// bounded wait, as the monitoring table reports it from inside the transaction.
TEST_F(FirebirdDatabaseTest, TransactionsAreReadCommitted) {
    const std::string mine =
        "SELECT MON$ISOLATION_MODE || '/' || MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS "
        "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION";
    EXPECT_EQ(db.queryText(mine), "2/60");  // 2: read committed, record version
    db.startTransaction();
    EXPECT_EQ(db.queryText(mine), "2/60");
    db.commit();
    auto insert = departmentInsert(db);
    db.startTransaction();
    EXPECT_EQ(db.queryText(mine), "2/60");
    db.rollback();
}

// Read committed in behaviour too: a transaction sees what another connection committed
// after it began, which a snapshot would not.
TEST_F(FirebirdDatabaseTest, AnOpenTransactionSeesRowsCommittedElsewhere) {
    const char* kDepartmentCount = "SELECT CAST(COUNT(*) AS VARCHAR(10)) FROM DEPARTMENTS";
    db.startTransaction();
    EXPECT_EQ(db.queryText(kDepartmentCount), "0");
    {
        FirebirdDatabase other;
        other.open({.service = path, .user = "SYSDBA"});
        other.executeDirect("INSERT INTO DEPARTMENTS (CODE) VALUES ('3')");
    }
    EXPECT_EQ(db.queryText(kDepartmentCount), "1");
    db.commit();
}

TEST_F(FirebirdDatabaseTest, EightBitBytesAndDatesGoInAsGiven) {
    FirebirdStatement insert(db,
                             {"INSERT INTO BUTTON (BUTTON_NUMBER,BUTTON_HLDR,EXPIRY_DATE)",
                              "VALUES (:BUTTON_NUMBER,:BUTTON_HLDR,:EXPIRY_DATE)"},
                             {{"BUTTON_NUMBER", ParameterKind::Text},
                              {"BUTTON_HLDR", ParameterKind::Text},
                              {"EXPIRY_DATE", ParameterKind::Date}});
    db.startTransaction();
    insert.setText("BUTTON_NUMBER", "\xE9t\xE9");  // Latin-1 bytes, not UTF-8
    insert.setText("BUTTON_HLDR", "caf\xC3\xA9");  // UTF-8 bytes
    insert.setDate("EXPIRY_DATE", std::chrono::year{2050} / std::chrono::December / 31);
    insert.execute();
    db.commit();
    db.close();
    EXPECT_EQ(fixtures::readHourwiseRows(path, "SELECT BUTTON_NUMBER, BUTTON_HLDR, EXPIRY_DATE FROM BUTTON"),
              (fixtures::HourwiseRows{{"\xE9t\xE9", "caf\xC3\xA9", "2050-12-31"}}));
}

// Text reaches the table as the bytes given: blanks at either end, a zero byte, 8-bit bytes,
// and the empty text, which is not NULL.
TEST_F(FirebirdDatabaseTest, TextKeepsEveryByte) {
    const std::vector<std::string> values = {"",
                                             " ",
                                             "  two  blanks  ",
                                             "tab\tand line\nbreak",
                                             std::string("zero\0byte", 9),
                                             "\xFF\x80\x01",
                                             std::string(64, 'x')};
    auto insert = departmentInsert(db);
    db.startTransaction();
    for (std::size_t i = 0; i < values.size(); ++i) {
        insert->setText("CODE", std::to_string(i));
        insert->setText("DESCRIPTION", values[i]);
        insert->execute();
    }
    db.commit();
    const auto rows = db.queryRows("SELECT DESCRIPTION FROM DEPARTMENTS ORDER BY CODE");
    ASSERT_EQ(rows.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(rows[i][0]) << "row " << i << " came back NULL";
        EXPECT_EQ(*rows[i][0], values[i]) << "row " << i;
    }
}

// A parameter not set again keeps the value it had at the last execution; one never set
// goes in as NULL.
TEST_F(FirebirdDatabaseTest, AParameterKeepsItsValueUntilSetAgain) {
    FirebirdStatement insert(
        db, {"INSERT INTO BUTTON (BUTTON_NUMBER,BUTTON_HLDR,EXPIRY_DATE) VALUES (:BUTTON_NUMBER,:BUTTON_HLDR,:EXPIRY)"},
        {{"BUTTON_NUMBER", ParameterKind::Text},
         {"BUTTON_HLDR", ParameterKind::Text},
         {"EXPIRY", ParameterKind::Date}});
    insert.setText("BUTTON_NUMBER", "1");
    insert.execute();
    insert.setText("BUTTON_NUMBER", "2");
    insert.setText("BUTTON_HLDR", "ANN");
    insert.setDate("EXPIRY", std::chrono::year{2030} / 1 / 31);
    insert.execute();
    insert.setText("BUTTON_NUMBER", "3");
    insert.execute();
    insert.setText("BUTTON_NUMBER", "4");
    insert.setText("BUTTON_HLDR", "");
    insert.execute();
    EXPECT_EQ(db.queryRows("SELECT BUTTON_NUMBER, BUTTON_HLDR, EXPIRY_DATE FROM BUTTON ORDER BY 1"),
              (std::vector<std::vector<std::optional<std::string>>>{{"1", std::nullopt, std::nullopt},
                                                                    {"2", "ANN", "2030-01-31"},
                                                                    {"3", "ANN", "2030-01-31"},
                                                                    {"4", "", "2030-01-31"}}));
}

// Only a colon that starts a name outside quotes and comments marks a parameter; a name
// used twice takes the one value.
TEST_F(FirebirdDatabaseTest, ParametersAreFoundOutsideQuotesAndComments) {
    FirebirdStatement quoted(db,
                             {"INSERT INTO DEPARTMENTS (CODE, \"DESCRIPTION\") -- :NOT_A_PARAMETER",
                              "VALUES (:CODE, /* :NOR_THIS */ 'at :NOON, it''s :X')"},
                             {{"CODE", ParameterKind::Text}});
    quoted.setText("CODE", "5");
    quoted.execute();
    FirebirdStatement twice(db, {"INSERT INTO DEPARTMENTS (CODE,DESCRIPTION) VALUES (:CODE,:CODE)"},
                            {{"CODE", ParameterKind::Text}});
    twice.setText("CODE", "6");
    twice.execute();
    EXPECT_EQ(fixtures::readHourwiseRows(path, "SELECT CODE, DESCRIPTION FROM DEPARTMENTS ORDER BY CODE"),
              (fixtures::HourwiseRows{{"5", "at :NOON, it's :X"}, {"6", "6"}}));
}

struct ParameterMistake {
    const char* name;
    std::vector<std::string> lines;
    std::vector<platform::ParameterSpec> parameters;
    const char* says;
};

void PrintTo(const ParameterMistake& row, std::ostream* out) { *out << row.name; }

class FirebirdParameterMistakeTest : public FirebirdDatabaseTest,
                                     public ::testing::WithParamInterface<ParameterMistake> {};

TEST_P(FirebirdParameterMistakeTest, IsRefusedBeforeFirebirdSeesIt) {
    try {
        FirebirdStatement statement(db, GetParam().lines, GetParam().parameters);
        ADD_FAILURE() << "prepared";
    } catch (const FirebirdError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
    EXPECT_TRUE(db.isAlive());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirebirdParameterMistakeTest,
    ::testing::Values(ParameterMistake{"Undeclared",
                                       {"INSERT INTO DEPARTMENTS (CODE,DESCRIPTION) VALUES (:CODE,:DESCRIPTION)"},
                                       {{"CODE", ParameterKind::Text}},
                                       ":DESCRIPTION, which is not declared"},
                      ParameterMistake{"Unused",
                                       {"INSERT INTO DEPARTMENTS (CODE) VALUES (:CODE)"},
                                       {{"CODE", ParameterKind::Text}, {"DESCRIPTION", ParameterKind::Text}},
                                       "DESCRIPTION is not used"},
                      ParameterMistake{"NameCaseDiffers",
                                       {"INSERT INTO DEPARTMENTS (CODE) VALUES (:code)"},
                                       {{"CODE", ParameterKind::Text}},
                                       ":code, which is not declared"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirebirdDatabaseTest, UnknownParameterOrWrongKindIsRefused) {
    auto insert = departmentInsert(db);
    EXPECT_THROW(insert->setText("NOPE", "x"), FirebirdError);
    EXPECT_THROW(insert->setDate("CODE", std::chrono::year{2020} / 1 / 1), FirebirdError);
}

// A query prepared as a statement leaves no cursor open behind it, and a statement that
// hands back a row (RETURNING) takes it in; either runs again.
TEST_F(FirebirdDatabaseTest, StatementsThatGiveRowsRunAgain) {
    FirebirdStatement query(db, {"SELECT CODE FROM DEPARTMENTS WHERE CODE = :CODE"}, {{"CODE", ParameterKind::Text}});
    FirebirdStatement returning(db, {"INSERT INTO DEPARTMENTS (CODE) VALUES (:CODE) RETURNING CODE, DESCRIPTION"},
                                {{"CODE", ParameterKind::Text}});
    db.startTransaction();
    for (const char* code : {"1", "2"}) {
        query.setText("CODE", code);
        query.execute();
        query.execute();
        returning.setText("CODE", code);
        returning.execute();
    }
    db.commit();
    EXPECT_EQ(db.queryText("SELECT LIST(CODE) FROM DEPARTMENTS"), "1,2");
}

// A query tells whether a row is there, run after run (its cursor closed each time), with
// Firebird's own comparison: trailing blanks do not make another key. Only a query can.
TEST_F(FirebirdDatabaseTest, AQueryTellsWhetherARowIsThere) {
    db.executeDirect("INSERT INTO DEPARTMENTS (CODE) VALUES ('3')");
    FirebirdStatement lookup(db, {"SELECT 1 FROM DEPARTMENTS WHERE CODE = :CODE"}, {{"CODE", ParameterKind::Text}});
    for (const auto& [code, there] :
         std::vector<std::pair<std::string, bool>>{{"3", true}, {"4", false}, {"3 ", true}, {"3", true}, {"", false}}) {
        lookup.setText("CODE", code);
        EXPECT_EQ(lookup.findsRow(), there) << "\"" << code << "\"";
    }
    const auto insert = departmentInsert(db);
    insert->setText("CODE", "4");
    EXPECT_THROW(insert->findsRow(), FirebirdError);
    EXPECT_TRUE(fixtures::readHourwiseRows(path, "SELECT CODE FROM DEPARTMENTS WHERE CODE = '4'").empty());
}

// A read-only transaction reads and prepares what it likes, and the server refuses every
// write in it; what it saw stays as it was.
TEST_F(FirebirdDatabaseTest, AReadOnlyTransactionRefusesWrites) {
    db.executeDirect("INSERT INTO DEPARTMENTS (CODE) VALUES ('3')");
    db.startReadOnlyTransaction();
    const auto insert = departmentInsert(db);
    FirebirdStatement lookup(db, {"SELECT 1 FROM DEPARTMENTS WHERE CODE = :CODE"}, {{"CODE", ParameterKind::Text}});
    lookup.setText("CODE", "3");
    EXPECT_TRUE(lookup.findsRow());
    insert->setText("CODE", "7");
    EXPECT_THROW(insert->execute(), FirebirdError);
    EXPECT_THROW(db.executeDirect("DELETE FROM DEPARTMENTS"), FirebirdError);
    db.rollback();
    db.close();
    EXPECT_EQ(fixtures::readHourwiseRows(path, "SELECT CODE FROM DEPARTMENTS"), (fixtures::HourwiseRows{{"3"}}));
}

// Every column type a check reads comes back as text in one form: numbers exact in decimal
// (a scaled number with its places), dates as YYYY-MM-DD, fixed-width text with its padding,
// text blobs whole, NULL as nothing.
TEST_F(FirebirdDatabaseTest, QueryRowsGivesEveryTypeAsText) {
    const auto rows = db.queryRows(
        "SELECT CAST(-12.5 AS NUMERIC(9,2)), CAST(-0.05 AS NUMERIC(18,3)), CAST(42 AS SMALLINT), "
        "CAST(-7 AS INTEGER), CAST(9007199254740993 AS BIGINT), COUNT(*), CAST(0.5 AS DOUBLE PRECISION), "
        "DATE '2026-03-14', TIMESTAMP '2026-03-14 08:05:09', TIME '23:59:58.5', CAST('ab' AS CHAR(4)), "
        "CAST(NULL AS VARCHAR(5)), CAST('a text blob' AS BLOB SUB_TYPE TEXT), TRUE "
        "FROM RDB$DATABASE");
    EXPECT_EQ(rows, (std::vector<std::vector<std::optional<std::string>>>{
                        {"-12.50", "-0.050", "42", "-7", "9007199254740993", "1", "0.5", "2026-03-14",
                         "2026-03-14 08:05:09", "23:59:58.5000", "ab  ", std::nullopt, "a text blob", "true"}}));
    EXPECT_EQ(db.queryText("SELECT CODE FROM DEPARTMENTS"), "") << "no row reads as empty";
}

// cancelOperation() from another thread ends a statement that waits for a row lock, with
// Firebird's "operation was cancelled", and the connection goes on working.
TEST_F(FirebirdDatabaseTest, CancelFromAnotherThreadEndsAWaitingStatement) {
    FirebirdDatabase holder;
    holder.open({.service = path, .user = "SYSDBA"});
    FirebirdDatabase watcher;
    watcher.open({.service = path, .user = "SYSDBA"});
    testing_support::expectCancelled(db, testing_support::cancelAWaitingUpdate(db, holder, watcher));
}

// A request to end the program does the same by itself, and the caller sees an early end.
TEST_F(FirebirdDatabaseTest, ARequestToEndEndsAWaitingStatementWithinSeconds) {
    platform::catchTerminationSignals();
    FirebirdDatabase holder;
    holder.open({.service = path, .user = "SYSDBA"});
    FirebirdDatabase watcher;
    watcher.open({.service = path, .user = "SYSDBA"});
    const auto ending = testing_support::interruptAWaitingUpdate(db, holder, watcher);
    platform::clearTerminationRequest();
    EXPECT_TRUE(ending.interrupted) << ending.failure;
    EXPECT_LT(ending.secondsAfterRequest, 5.0);
    db.rollback();
    EXPECT_EQ(db.queryText("SELECT DESCRIPTION FROM DEPARTMENTS WHERE CODE = 'LOCK'"), "");
}

TEST_F(FirebirdDatabaseTest, PreparingAgainstAMissingColumnFailsWithFirebirdsText) {
    try {
        FirebirdStatement update(db, {"UPDATE EMP SET NOSUCH = :X WHERE EMP_NO = :EMP_NO"},
                                 {{"X", ParameterKind::Text}, {"EMP_NO", ParameterKind::Text}});
        FAIL() << "prepared a statement on a missing column";
    } catch (const FirebirdError& e) {
        EXPECT_NE(std::string(e.what()).find("NOSUCH"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(db.isAlive());
}

TEST_F(FirebirdDatabaseTest, ClosingLetsGoOfStatementsThatOutliveIt) {
    auto insert = departmentInsert(db);
    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_THROW(insert->execute(), FirebirdError);
    insert.reset();  // must not touch the closed session
    db.open({.service = path, .user = "SYSDBA"});
    EXPECT_TRUE(db.isAlive());
}

// A local file is watched while open: a commit after it was removed, replaced or cut
// short says so instead of passing for stored.
struct FileChangeCase {
    const char* name;
    void (*change)(const std::string& path, const std::string& folder);
    const char* says;
};

void PrintTo(const FileChangeCase& row, std::ostream* out) { *out << row.name; }

class FirebirdWatchedFileTest : public FirebirdDatabaseTest, public ::testing::WithParamInterface<FileChangeCase> {};

TEST_P(FirebirdWatchedFileTest, ACommitAfterTheFileChangedUnderItFails) {
    db.executeDirect("INSERT INTO DEPARTMENTS (CODE) VALUES ('1')");
    GetParam().change(path, dir.path());
    db.startTransaction();
    db.executeDirect("INSERT INTO DEPARTMENTS (CODE) VALUES ('2')");
    try {
        db.commit();
        ADD_FAILURE() << "the commit passed";
    } catch (const FirebirdError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
        EXPECT_FALSE(platform::isRowAlreadyThere(e));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, FirebirdWatchedFileTest,
                         ::testing::Values(FileChangeCase{"Removed",
                                                          [](const std::string& path, const std::string&) {
                                                              std::filesystem::remove(path);
                                                          },
                                                          "was removed"},
                                           FileChangeCase{"Replaced",
                                                          [](const std::string& path, const std::string& folder) {
                                                              std::filesystem::copy_file(path, folder + "copy");
                                                              std::filesystem::rename(folder + "copy", path);
                                                          },
                                                          "was replaced"},
                                           FileChangeCase{"CutShort",
                                                          [](const std::string& path, const std::string&) {
                                                              std::filesystem::resize_file(path, 8192);
                                                          },
                                                          "was cut short"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FirebirdOpenTest, MissingFileGivesFirebirdsMessageAndStaysClosed) {
    testing_support::TempDir dir;
    FirebirdDatabase db;
    try {
        db.open({.service = dir.file("NOPE.FDB"), .user = "SYSDBA"});
        FAIL() << "opened a missing file";
    } catch (const FirebirdError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("NOPE.FDB"), std::string::npos) << text;
        EXPECT_EQ(text.find("service="), std::string::npos) << text;
    }
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.isAlive());
}

}  // namespace

namespace {

// A user outside the firebird group cannot use the engine's shared lock folder; the layer
// then gives the engine a private one. The child execs a fresh process, so that the
// engine starts there as that user instead of being copied from this process.
struct UnprivilegedCreate {
    std::string tool;
    std::string path;
};

int createAsNobody(void* argument) {
    auto* job = static_cast<UnprivilegedCreate*>(argument);
    ::unsetenv("FIREBIRD_LOCK");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::freopen("/dev/null", "w", stdout);
    ::execl(job->tool.c_str(), job->tool.c_str(), job->path.c_str(), static_cast<char*>(nullptr));
    return 126;
}

TEST(EmbeddedLockFolderTest, AUserOutsideTheFirebirdGroupCanUseALocalFile) {
    testing_support::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    UnprivilegedCreate job{std::string(BIN_DIR) + "/make-hourwise", dir.file("NOBODY.FDB")};
    ASSERT_TRUE(testing_support::fileExists(job.tool)) << "build make-hourwise first";
    EXPECT_EQ(testing_support::runUnprivileged(createAsNobody, &job), 0);
    EXPECT_TRUE(testing_support::fileExists(job.path));
}

}  // namespace

namespace {

TEST(FirebirdOpenTest, APathWithBlanksOpens) {
    testing_support::TempDir dir;
    const std::string folder = dir.path() + "Hour wise Data/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    fixtures::createHourwiseDatabase(folder + "HW.FDB");
    FirebirdDatabase db;
    db.open({.service = folder + "HW.FDB", .user = "SYSDBA", .password = platform::Secret(std::string("two words"))});
    EXPECT_TRUE(db.isAlive());
}

}  // namespace

namespace {

// Values the attach parameters cannot carry (each counted in one byte) are refused before
// the engine is asked, naming the field and never showing its value; 255 bytes still go.
struct OverlongCase {
    const char* name;
    std::string user;
    std::string password;
    std::string charset;
    const char* says;  // nullptr: reaches Firebird, which then misses the file
};

void PrintTo(const OverlongCase& row, std::ostream* out) { *out << row.name; }

class FirebirdOverlongTest : public ::testing::TestWithParam<OverlongCase> {};

TEST_P(FirebirdOverlongTest, IsRefusedNamingTheField) {
    const auto& row = GetParam();
    FirebirdDatabase db;
    try {
        db.open({.service = "/nonexistent/NOPE.FDB",
                 .user = row.user,
                 .password = platform::Secret(std::string(row.password)),
                 .charset = row.charset});
        ADD_FAILURE() << "opened a missing file";
    } catch (const FirebirdError& e) {
        const std::string text = e.what();
        if (row.says) {
            EXPECT_NE(text.find(row.says), std::string::npos) << text;
            EXPECT_TRUE(e.codes().empty()) << text;
        } else {
            EXPECT_NE(text.find("NOPE.FDB"), std::string::npos) << text;
        }
        EXPECT_EQ(text.find(std::string(200, 'p')), std::string::npos) << "the password was shown";
    }
    EXPECT_FALSE(db.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirebirdOverlongTest,
    ::testing::Values(OverlongCase{"UserName", std::string(256, 'u'), "", "NONE", "user name is longer than 255"},
                      OverlongCase{"Password", "SYSDBA", std::string(256, 'p'), "NONE", "password is longer than 255"},
                      OverlongCase{"CharacterSet", "SYSDBA", "", std::string(256, 'c'),
                                   "character set is longer than 255"},
                      OverlongCase{"LongestPassword", "SYSDBA", std::string(255, 'p'), "NONE", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A database that is not open refuses work with a message and ignores a cancel.
TEST(FirebirdClosedTest, RefusesWorkAndIgnoresACancel) {
    FirebirdDatabase db;
    db.cancelOperation();
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.isAlive());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_THROW(db.startTransaction(), FirebirdError);
    EXPECT_THROW(db.executeDirect("DELETE FROM DEPARTMENTS"), FirebirdError);
    EXPECT_THROW(FirebirdStatement(db, {"DELETE FROM DEPARTMENTS"}, {}), FirebirdError);
}

}  // namespace

namespace {

// A signal that interrupted a system call of the caller's (a BioStar read cut short by a
// request to end) leaves errno at EINTR; the engine's own shared-file code retries while
// errno says "interrupted", so such a leftover must never reach it: attach and detach
// finish. Run in a child with a deadline, since the fault is a loop without end.
TEST(FirebirdInterruptedCallerTest, AttachAndDetachFinishAfterAnInterruptedSystemCall) {
    testing_support::TempDir dir;
    const std::string path = dir.file("HW.FDB");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fixtures::createHourwiseDatabase(path);
        FirebirdDatabase db;
        errno = EINTR;
        db.open({.service = path, .user = "SYSDBA"});
        errno = EINTR;
        db.close();
        ::_exit(0);
    }
    int status = 0;
    pid_t ended = 0;
    for (int tenth = 0; tenth < 300 && ended == 0; ++tenth) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) ::usleep(100000);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_NE(ended, 0) << "still attaching or detaching after 30 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
