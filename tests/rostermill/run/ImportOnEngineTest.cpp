// The import run against the attendance database as the embedded engine reaches a local
// file and as the loopback server reaches it over TCP/IP (scripts/firebird-server start):
// rows that are there already, the counts, the transactions' isolation, and failures that
// are not a row already there (a full disk, a value the table refuses), which must end the
// run with Firebird's message and never pass for a finished import.
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/odbc/OdbcConnection.h"
#include "rostermill/run/ImportLock.h"
#include "rostermill/run/ImportRun.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/rostermill/run/ScriptedImportHost.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/RequiredServer.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace {

using namespace rostermill;
using fixtures::HourwiseRows;

enum class Engine { Embedded, Server };

class ImportOnEngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (server()) {
            sysdba = testing_support::sysdbaPassword();
            if (sysdba.empty()) {
                SKIP_OR_FAIL_WITHOUT_SERVER("cannot read the SYSDBA password from "
                                            << testing_support::kSysdbaPasswordFile
                                            << " (install firebird3.0-server and run as root)");
            }
            if (!testing_support::firebirdServerListens()) {
                SKIP_OR_FAIL_WITHOUT_SERVER(
                    "no Firebird server listens on 127.0.0.1:3050 (scripts/firebird-server start)");
            }
        }
        biostar = std::make_unique<fixtures::BioStarFixture>(data.file("BioStar.db"));
        biostar->addDepartment(3, "Sales");
        biostar->addDepartment(7, "Workshop");
        bioStarConnection.setConnectionString(biostar->connectionString());
        state = std::make_unique<RostermillState>();
    }

    void TearDown() override {
        run.reset();
        attendanceDatabase.close();
    }

    bool server() const { return GetParam() == Engine::Server; }

    // The attendance database HW.FDB in folder (with its trailing "/"), named by the
    // connection file as the engine under test reaches it.
    void makeDatabase(const std::string& folder) {
        databasePath = folder + "HW.FDB";
        fixtures::createHourwiseDatabase(databasePath);
        if (server()) {
            // The server runs as the firebird user and must read and write the file.
            const passwd* firebird = ::getpwnam("firebird");
            ASSERT_NE(firebird, nullptr) << "the firebird user does not exist";
            ASSERT_EQ(::chown(databasePath.c_str(), firebird->pw_uid, firebird->pw_gid), 0);
            ASSERT_EQ(::chmod(databasePath.c_str(), 0660), 0);
        }
        testing_support::writeHourwiseStore(program.path(), hklm.path(),
                                            {.protocol = static_cast<std::uint8_t>(server() ? 1 : 0),
                                             .server = "localhost",
                                             .path = folder,
                                             .name = "HW.FDB",
                                             .user = "SYSDBA",
                                             .password = sysdba});
    }

    std::string service() const { return server() ? "localhost:" + databasePath : databasePath; }

    // A connection of the test's own, as SYSDBA, to prepare and check the database.
    std::unique_ptr<platform::FirebirdDatabase> check() {
        auto db = std::make_unique<platform::FirebirdDatabase>();
        db->open({.service = service(), .user = "SYSDBA", .password = platform::Secret(std::string(sysdba))});
        return db;
    }

    HourwiseRows rows(const std::string& sql) {
        HourwiseRows result;
        for (const auto& row : check()->queryRows(sql)) {
            std::vector<std::string> values;
            for (const auto& value : row) values.push_back(value ? *value : "<null>");
            result.push_back(std::move(values));
        }
        return result;
    }

    std::int64_t count(const char* table) {
        return std::stoll(rows(std::string("SELECT COUNT(*) FROM ") + table)[0][0]);
    }

    ImportRun& importRun(const std::string& firstArgument = "") {
        common::ProgramEnvironment environment{program.path(), program.file("Rostermill.INI"), hklm.path(), {}};
        if (!firstArgument.empty()) environment.arguments.push_back(firstArgument);
        run = std::make_unique<ImportRun>(
            environment, [] { return std::chrono::year{2026} / std::chrono::March / 14; }, *state, bioStarConnection,
            attendanceDatabase, host);
        return *run;
    }

    // Users 1..count with employee numbers E1..En, alternately in departments 3 and 7, added
    // in one transaction.
    void addUsers(int count) {
        biostar->execute("BEGIN");
        for (int i = 1; i <= count; ++i) {
            biostar->addUser({.userIdn = i,
                              .userId = std::to_string(i),
                              .name = "user " + std::to_string(i),
                              .departmentIdn = i % 2 ? 3 : 7,
                              .customFields = {{1, "E" + std::to_string(i)}}});
        }
        biostar->execute("COMMIT");
    }

    std::string sysdba;
    testing_support::TempDir program;
    testing_support::TempDir hklm;
    testing_support::TempDir data;
    std::string databasePath;
    std::unique_ptr<fixtures::BioStarFixture> biostar;
    platform::OdbcConnection bioStarConnection;
    platform::FirebirdDatabase attendanceDatabase;
    std::unique_ptr<RostermillState> state;
    testing_support::ScriptedImportHost host;
    std::unique_ptr<ImportRun> run;
};

void PrintTo(Engine engine, std::ostream* out) { *out << (engine == Engine::Embedded ? "embedded" : "server"); }

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Embedded ? "Embedded" : "Server";
}

// An employee, a card and a department that are there already are passed over without a
// word, and the memo's counts say so and add up to the rows read.
TEST_P(ImportOnEngineTest, RowsThereAlreadyArePassedOverAndCounted) {
    makeDatabase(data.path());
    biostar->addUser({.userIdn = 1, .userId = "1", .name = "Ann", .departmentIdn = 3, .customFields = {{1, "1"}}});
    biostar->addUser({.userIdn = 2, .userId = "2", .name = "Bob", .departmentIdn = 3, .customFields = {{1, "2"}}});
    biostar->addUser({.userIdn = 3, .userId = "3", .name = "Cid", .departmentIdn = 7, .customFields = {{1, "3"}}});
    biostar->addUser({.userIdn = 4, .userId = "4", .name = "Dee", .departmentIdn = 7, .customFields = {{1, "4"}}});
    biostar->addUser({.userIdn = 5, .userId = "5", .name = "Eve", .departmentIdn = 7, .customFields = {}});
    {
        auto db = check();
        db->executeDirect("INSERT INTO EMP (EMP_NO, NAME) VALUES ('2', 'EARLIER')");
        db->executeDirect("INSERT INTO BUTTON (BUTTON_NUMBER, BUTTON_HLDR) VALUES ('00000003', 'OTHER')");
        db->executeDirect("INSERT INTO DEPARTMENTS (CODE, DESCRIPTION) VALUES ('7', 'EARLIER')");
    }
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    EXPECT_TRUE(host.errors.empty()) << host.errors[0];
    const auto& c = run->counts();
    EXPECT_EQ(c.rows, 5);
    EXPECT_EQ(c.employeesAdded + c.employeesThere + c.withoutEmployeeNumber, c.rows);
    EXPECT_EQ(c.cardsAdded + c.cardsThere + c.withoutEmployeeNumber, c.rows);
    EXPECT_EQ(c.departmentsAdded + c.departmentsThere + c.withoutEmployeeNumber, c.rows);
    EXPECT_EQ(host.memo,
              (std::vector<std::string>{"", "Finished", "Imported : 5", "Rows read : 5", "Employees added : 3",
                                        "Employees already there : 1", "Cards added : 3", "Cards already there : 1",
                                        "Departments added : 1", "Departments already there : 3",
                                        "Users without an employee number : 1"}));
    EXPECT_EQ(host.informations, (std::vector<std::string>{"Finished\rImported : 5"}));
    EXPECT_EQ(rows("SELECT EMP_NO, NAME FROM EMP ORDER BY EMP_NO"),
              (HourwiseRows{{"1", "ANN"}, {"2", "EARLIER"}, {"3", "CID"}, {"4", "DEE"}}));
    EXPECT_EQ(rows("SELECT BUTTON_NUMBER, BUTTON_HLDR FROM BUTTON ORDER BY 1"),
              (HourwiseRows{{"00000001", "1"}, {"00000002", "2"}, {"00000003", "OTHER"}, {"00000004", "4"}}));
    EXPECT_EQ(rows("SELECT CODE, DESCRIPTION FROM DEPARTMENTS ORDER BY 1"),
              (HourwiseRows{{"3", "SALES"}, {"7", "EARLIER"}}));
}

// Each insert's transaction, as the monitoring table reports it from inside the insert (a
// trigger on each table writes down what it sees), is read committed.
TEST_P(ImportOnEngineTest, EveryInsertRunsReadCommitted) {
    makeDatabase(data.path());
    addUsers(2);
    {
        auto db = check();
        db->executeDirect("CREATE TABLE SEEN (TABLE_NAME VARCHAR(20), ISOLATION_MODE INTEGER)");
        for (const char* table : {"EMP", "BUTTON", "DEPARTMENTS"}) {
            db->executeDirect(std::string("CREATE TRIGGER SEEN_") + table + " FOR " + table +
                              " BEFORE INSERT AS BEGIN INSERT INTO SEEN SELECT '" + table +
                              "', MON$ISOLATION_MODE FROM MON$TRANSACTIONS "
                              "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION; END");
        }
    }
    EXPECT_EQ(importRun().run(), common::RunOutcome::Completed);
    // Mode 2 is read committed (record version); a snapshot would be 1.
    EXPECT_EQ(rows("SELECT TABLE_NAME, ISOLATION_MODE, COUNT(*) FROM SEEN GROUP BY 1, 2 ORDER BY 1"),
              (HourwiseRows{{"BUTTON", "2", "2"}, {"DEPARTMENTS", "2", "2"}, {"EMP", "2", "2"}}));
}

// What a run that stopped for a failure must leave behind: no "Finished" and no summary box,
// the window not closed in AUTO mode, the memo saying where it stopped and why, and exactly
// the rows the memo counts as added in the database.
void expectStoppedWithRowsKept(const testing_support::ScriptedImportHost& host, const ImportCounts& counts,
                               std::int64_t employees, std::int64_t cards, std::int64_t departments) {
    EXPECT_TRUE(host.informations.empty());
    EXPECT_EQ(host.windowCloses, 0);
    EXPECT_EQ(std::count(host.memo.begin(), host.memo.end(), "Finished"), 0);
    ASSERT_GE(host.memo.size(), 2u);
    EXPECT_EQ(host.memo[1].rfind("Stopped by an error at row " + std::to_string(counts.rows) + " of ", 0), 0u)
        << host.memo[1];
    ASSERT_GE(host.memo.size(), 3u);
    ASSERT_FALSE(host.errors.empty());
    const std::string firstLine = host.errors.front().substr(0, host.errors.front().find('\n'));
    EXPECT_EQ(host.memo[2].rfind(firstLine, 0), 0u) << "the memo does not repeat the error: " << host.memo[2];
    EXPECT_EQ(std::vector<std::string>(host.memo.begin() + 3, host.memo.end()), summaryLines(counts));
    EXPECT_EQ(employees, counts.employeesAdded);
    EXPECT_EQ(cards, counts.cardsAdded);
    EXPECT_EQ(departments, counts.departmentsAdded);
}

// Values the tables refuse for one user (a department name and an employee number longer
// than their columns) are named with the BioStar user, the table and the column, and the
// run goes on: the users after them are imported, and the run ends with its own status.
TEST_P(ImportOnEngineTest, AValueTheTableRefusesIsNamedAndTheRunGoesOn) {
    makeDatabase(data.path());
    biostar->addDepartment(9, std::string(80, 'x'));
    const std::string longNumber(40, '7');
    biostar->addUser({.userIdn = 1, .userId = "1", .name = "Ann", .departmentIdn = 3, .customFields = {{1, "1"}}});
    biostar->addUser({.userIdn = 2, .userId = "2", .name = "Bob", .departmentIdn = 9, .customFields = {{1, "2"}}});
    biostar->addUser(
        {.userIdn = 17, .userId = "17", .name = "Long", .departmentIdn = 3, .customFields = {{1, longNumber}}});
    for (int i = 20; i < 50; ++i) {
        biostar->addUser({.userIdn = i,
                          .userId = std::to_string(i),
                          .name = "After",
                          .departmentIdn = 3,
                          .customFields = {{1, std::to_string(i)}}});
    }
    EXPECT_EQ(importRun("AUTO").run(), common::RunOutcome::ValuesRefused);
    EXPECT_EQ(common::exitStatusFor(common::RunOutcome::ValuesRefused), 7);
    EXPECT_TRUE(host.errors.empty()) << host.errors[0];
    EXPECT_EQ(run->counts().rows, 33);
    EXPECT_EQ(count("EMP"), 32) << "the users after the refused one were not imported";
    EXPECT_EQ(rows("SELECT COUNT(*) FROM EMP WHERE EMP_NO = '49'"), (HourwiseRows{{"1"}}));
    EXPECT_EQ(rows("SELECT CODE FROM DEPARTMENTS"), (HourwiseRows{{"3"}}));

    const auto named = [&](const std::string& start) {
        return std::count_if(host.memo.begin(), host.memo.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(named("BioStar user 2: DEPARTMENTS.DESCRIPTION refused: "), 1) << testing::PrintToString(host.memo);
    EXPECT_EQ(named("BioStar user 17: EMP.EMP_NO refused: "), 1) << testing::PrintToString(host.memo);
    EXPECT_EQ(named("BioStar user 17: BUTTON."), 1) << testing::PrintToString(host.memo);
    EXPECT_EQ(run->counts().valuesRefused, 3);
    EXPECT_EQ(run->counts().employeesAdded, 32);
    const std::string line = describeImportRun(run->counts(), common::RunOutcome::ValuesRefused, 1.0, run->refusals());
    EXPECT_NE(line.find("values refused 3 (BioStar user 2: DEPARTMENTS.DESCRIPTION refused: "), std::string::npos)
        << line;
    EXPECT_NE(line.find("string right truncation"), std::string::npos) << line;
    EXPECT_NE(line.find("(exit status 7)"), std::string::npos) << line;
    EXPECT_EQ(host.memo.back(), "Values refused by the attendance database : 3");
    EXPECT_EQ(host.windowCloses, 1);
}

// A failure of the database itself (here a table that is not there) fails every row alike:
// the run ends at the first, and the box and the memo name the database it came from.
TEST_P(ImportOnEngineTest, AFailureOfTheDatabaseEndsTheRunNamingIt) {
    makeDatabase(data.path());
    check()->executeDirect("DROP TABLE DEPARTMENTS");
    biostar->addUser({.userIdn = 1, .userId = "1", .name = "Ann", .departmentIdn = 3, .customFields = {{1, "1"}}});
    biostar->addUser({.userIdn = 2, .userId = "2", .name = "Bob", .departmentIdn = 3, .customFields = {{1, "2"}}});
    EXPECT_EQ(importRun("AUTO").run(), common::RunOutcome::AttendanceFailed);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("DEPARTMENTS"), std::string::npos) << host.errors[0];
    EXPECT_NE(host.errors[0].find("(the attendance database \"" + service() + "\")"), std::string::npos)
        << host.errors[0];
    EXPECT_EQ(run->counts().rows, 1);
    expectStoppedWithRowsKept(host, run->counts(), count("EMP"), count("BUTTON"), 0);
}

// The attendance database's disk fills up in the middle of a run. A tmpfs of the test's own
// where mounting is allowed (as root under CI), so that the server finds it full too; for
// the embedded engine elsewhere, this process's file size limit instead.
TEST_P(ImportOnEngineTest, AFullDiskEndsTheRunAndKeepsWhatWasCommitted) {
    constexpr int kUsers = 3000;
    constexpr unsigned long long kRoomLeft = 24 * 1024;  // a few hundred rows' worth
    addUsers(kUsers);
    testing_support::SmallDisk disk(data.file("disk"), 8ULL << 20);
    std::optional<testing_support::FileGrowthLimit> limit;
    if (disk.mounted()) {
        makeDatabase(disk.path());
        disk.fill(kRoomLeft);
    } else if (!server()) {
        makeDatabase(data.path());
        limit.emplace(std::filesystem::file_size(databasePath) + kRoomLeft);
    } else {
        GTEST_SKIP() << "cannot mount a small disk for the server (" << disk.refusal() << ")";
    }
    EXPECT_EQ(importRun("AUTO").run(), common::RunOutcome::AttendanceFailed) << "the run ended normally on a full disk";
    const std::string message = host.errors.empty() ? std::string() : host.errors.front();
    EXPECT_NE(message.find(disk.mounted() ? "No space left on device" : "File too large"), std::string::npos)
        << message;
    EXPECT_FALSE(run->isRunning());
    EXPECT_GT(run->counts().employeesAdded, 0);
    EXPECT_LT(run->counts().rows, kUsers);
    // Room again: what the memo counts as added is what the database holds.
    disk.empty();
    if (limit) limit->lift();
    attendanceDatabase.close();
    expectStoppedWithRowsKept(host, run->counts(), count("EMP"), count("BUTTON"), count("DEPARTMENTS"));
}

INSTANTIATE_TEST_SUITE_P(Engines, ImportOnEngineTest, ::testing::Values(Engine::Embedded, Engine::Server), engineName);

}  // namespace
