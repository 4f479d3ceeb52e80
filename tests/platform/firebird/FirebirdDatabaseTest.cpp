// The attendance database layer against real Firebird database files, embedded engine.
#include "platform/firebird/FirebirdConnectText.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

struct ConnectTextCase {
    const char* name;
    platform::FirebirdLocation location;
    const char* expected;  // nullptr: refused
};

class FirebirdConnectTextTest : public ::testing::TestWithParam<ConnectTextCase> {};

TEST_P(FirebirdConnectTextTest, QuotesOnlyWhatNeedsIt) {
    const auto& row = GetParam();
    if (row.expected) {
        EXPECT_EQ(platform::firebirdConnectText(row.location), row.expected);
    } else {
        EXPECT_THROW(platform::firebirdConnectText(row.location), FirebirdError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirebirdConnectTextTest,
    ::testing::Values(ConnectTextCase{"Plain",
                                      {"/data/HW.FDB", "SYSDBA", "secret", "NONE"},
                                      "service=/data/HW.FDB user=SYSDBA password=secret charset=NONE"},
                      ConnectTextCase{"BlankInPath",
                                      {"/data/Hour wise/HW.FDB", "SYSDBA", "pw", "NONE"},
                                      "service=\"/data/Hour wise/HW.FDB\" user=SYSDBA password=pw charset=NONE"},
                      ConnectTextCase{"EmptyUserAndPassword",
                                      {"host:/d/HW.FDB", "", "", "NONE"},
                                      "service=host:/d/HW.FDB user=\"\" password=\"\" charset=NONE"},
                      ConnectTextCase{"EqualsAndQuoteInsidePassword",
                                      {"/d/HW.FDB", "u", "a=b\"c", "NONE"},
                                      "service=/d/HW.FDB user=u password=a=b\"c charset=NONE"},
                      ConnectTextCase{"BlankInPassword",
                                      {"/d/HW.FDB", "u", "two words", "NONE"},
                                      "service=/d/HW.FDB user=u password=\"two words\" charset=NONE"},
                      ConnectTextCase{"BlankAndQuoteRefused", {"/d/HW.FDB", "u", "say \"hi\"", "NONE"}, nullptr},
                      ConnectTextCase{"LeadingQuoteRefused", {"/d/HW.FDB", "u", "\"x", "NONE"}, nullptr},
                      ConnectTextCase{
                          "OverlongPasswordRefused", {"/d/HW.FDB", "u", std::string(256, 'p'), "NONE"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class FirebirdDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("HW.FDB");
        fixtures::createHourwiseDatabase(path);
        db.open({.service = path, .user = "SYSDBA", .password = ""});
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

// Only a key that holds the value already makes a row "there already"; a value the table
// refuses for another reason is a failure of its own.
struct RefusalCase {
    const char* name;
    std::vector<std::string> before;  // each committed on its own first
    const char* insert;
    bool alreadyThere;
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
    }
    db.rollback();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirebirdRefusalTest,
    ::testing::Values(RefusalCase{"PrimaryKey",
                                  {"INSERT INTO DEPARTMENTS (CODE) VALUES ('3')"},
                                  "INSERT INTO DEPARTMENTS (CODE) VALUES ('3')",
                                  true},
                      RefusalCase{"UniqueIndexWithoutConstraint",
                                  {"CREATE UNIQUE INDEX UX_HOLDER ON BUTTON (BUTTON_HLDR)",
                                   "INSERT INTO BUTTON (BUTTON_NUMBER, BUTTON_HLDR) VALUES ('1', 'X')"},
                                  "INSERT INTO BUTTON (BUTTON_NUMBER, BUTTON_HLDR) VALUES ('2', 'X')",
                                  true},
                      RefusalCase{"ValueTooLong", {}, "INSERT INTO DEPARTMENTS (CODE) VALUES ('12345678901')", false},
                      RefusalCase{"MissingValue", {}, "INSERT INTO DEPARTMENTS (DESCRIPTION) VALUES ('X')", false},
                      RefusalCase{"CheckConstraint",
                                  {"ALTER TABLE EMP ADD CONSTRAINT CK_D CHECK (DISCHARGED IN ('Y', 'N'))"},
                                  "INSERT INTO EMP (EMP_NO, DISCHARGED) VALUES ('1', 'Q')",
                                  false},
                      RefusalCase{"MissingTable", {}, "INSERT INTO NOSUCH (CODE) VALUES ('3')", false}),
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
        other.open({.service = path, .user = "SYSDBA", .password = ""});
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

TEST_F(FirebirdDatabaseTest, UnknownParameterOrWrongKindIsRefused) {
    auto insert = departmentInsert(db);
    EXPECT_THROW(insert->setText("NOPE", "x"), FirebirdError);
    EXPECT_THROW(insert->setDate("CODE", std::chrono::year{2020} / 1 / 1), FirebirdError);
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
    db.open({.service = path, .user = "SYSDBA", .password = ""});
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
        db.open({.service = dir.file("NOPE.FDB"), .user = "SYSDBA", .password = ""});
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
    db.open({.service = folder + "HW.FDB", .user = "SYSDBA", .password = "two words"});
    EXPECT_TRUE(db.isAlive());
}

}  // namespace
