// The export run against BioStars that the other export tests do not look like: text
// columns declared TEXT as well as VARCHAR(n), and a BioStar on a database server (MariaDB
// on loopback, through its ODBC driver), including a wrong password and the server ending
// the run's session while the run fetches.
#include "clockferry/run/ExportRun.h"
#include "platform/IniFile.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "tests/clockferry/run/ScriptedExportHost.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/MariaDbBioStar.h"
#include "tests/support/RequireMariaDb.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

namespace {

using namespace clockferry;
using fixtures::bioStarTime;
using fixtures::TextColumns;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::writeFile;

// Base time for events spaced one second apart; the expected clock lines spell out 12:00:0x on
// 01/01/2010, so the two must change together.
const std::int64_t kNoon2010 = bioStarTime(2010, 1, 1, 12, 0, 0);

// One database variant for the parameterized suite. The name becomes the test's suffix, so it must
// be unique and made of characters GoogleTest accepts in test names.
struct Backend {
    const char* name;
    bool mariaDb;
    TextColumns columns;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failures
// instead of the struct's raw bytes.
void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }

class ExportRunDatabase : public ::testing::Test {
protected:
    // Must run before a test touches db, which is null until then. The connection takes its string
    // from the database just built, and a test may replace that string before the run.
    void useBioStar(const Backend& backend) {
        if (backend.mariaDb) {
            db = std::make_unique<fixtures::MariaDbBioStar>(backend.columns);
        } else {
            db = std::make_unique<fixtures::BioStarFixture>(dir.file("BioStar.db"), backend.columns);
        }
        connection.setConnectionString(db->connectionString());
    }

    std::string iniPath() const { return dir.file("Clockferry.INI"); }
    std::string clockPath() const { return dir.file("Clocks.dat"); }
    // The default of -1 tells a missing key apart from the values the tests store, such as 7 or
    // 1000.
    std::int64_t storedLastId() const { return platform::IniFile(iniPath()).readInteger("Data File", "Last ID", -1); }

    // Builds a fresh run for each call but hands it the fixture's own state, connection and host,
    // so a test can inspect them afterwards.
    common::RunOutcome runExport(const ExportRequest& request = {}) {
        ExportRun run({dir.path(), iniPath(), ""}, state, connection, host);
        return run.run(request);
    }

    // Members are destroyed in reverse order, so the connection goes before the database, and both
    // go before the directory that holds the SQLite file.
    testing_support::TempDir dir;
    std::unique_ptr<fixtures::BioStarDatabase> db;
    platform::OdbcConnection connection;
    ClockferryState state;
    testing_support::ScriptedExportHost host;
};

class ExportRunOn : public ExportRunDatabase, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        // The server check comes before useBioStar, which constructs the MariaDB database; the
        // SQLite variants skip it.
        if (GetParam().mariaDb) REQUIRE_MARIADB_SERVER();
        useBioStar(GetParam());
    }
};

// An employee number as stored in the custom field, and how it starts its clock line.
struct TextCase {
    const char* name;
    // nullopt leaves the custom field out of the user altogether, which is a different case from
    // storing an empty string.
    std::optional<std::string> stored;
    // Values shorter than eight bytes are filled with zeros on the left, and blanks count as
    // bytes: "77 " has three, so five zeros precede it. The 32-byte case appears unpadded and
    // uncut.
    std::string lineStart;
};

// The eight-bit literals are split because a hex escape takes every hex digit that follows:
// written together, the 7 after \xFF would become part of the escape.
const TextCase kTexts[] = {
    {"TrailingBlank", "77 ", "0000077 "},
    {"LeadingBlanks", "  77", "0000  77"},
    {"BlanksOnly", "   ", "00000   "},
    {"EightBitBytes",
     "\xE9\xFF"
     "7\x80",
     "0000\xE9\xFF"
     "7\x80"},
    {"Empty", "", "00000000"},
    {"Null", std::nullopt, "00000000"},
    {"FullWidth", "abcdefghijklmnopqrstuvwxyz01234 ", "abcdefghijklmnopqrstuvwxyz01234 "},
};

TEST_P(ExportRunOn, EmployeeNumbersReachTheClockFileByteForByte) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    std::vector<fixtures::BioStarUser> users;
    std::vector<fixtures::BioStarEvent> events;
    // Case i gets user ID 100+i, log ID 1001+i and second i, so log IDs start just above the
    // stored "Last ID" of 1000 and each output line can be traced to its case.
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        const auto n = static_cast<std::int64_t>(i);
        fixtures::BioStarUser user{.userIdn = n + 1, .userId = std::to_string(100 + n), .name = "User"};
        if (kTexts[i].stored) user.customFields[1] = *kTexts[i].stored;
        users.push_back(user);
        events.push_back({.logIdn = 1001 + n, .dateTime = kNoon2010 + n, .readerIdn = 542, .userId = 100 + n});
    }
    db->addUsers(users);
    db->addEvents(events);

    ASSERT_EQ(runExport(), common::RunOutcome::Completed) << (host.errors.empty() ? "" : host.errors[0]);

    const std::string clocks = readFile(clockPath());
    std::vector<std::string> lines;
    // Splits only at CRLF, so blanks inside or around a value survive for the comparison. Trailing
    // text without a CRLF is not counted as a line.
    for (std::size_t at = 0; at < clocks.size();) {
        const std::size_t end = clocks.find("\r\n", at);
        if (end == std::string::npos) break;
        lines.push_back(clocks.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), std::size(kTexts)) << clocks;
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        SCOPED_TRACE(kTexts[i].name);
        // The index is appended as the last digit of the seconds, which works only while kTexts
        // has at most ten entries.
        EXPECT_EQ(lines[i], kTexts[i].lineStart + " 01/01/2010 12:00:0" + std::to_string(i) + " O 0000000542");
    }
    // Seven cases use log IDs 1001 to 1007, so the stored ID must end at 1007.
    EXPECT_EQ(storedLastId(), 1000 + static_cast<std::int64_t>(std::size(kTexts)));
    EXPECT_EQ(host.labels, std::vector<std::string>{"Records to process = " + std::to_string(std::size(kTexts))});
}

TEST_P(ExportRunOn, DateRangeExportOverTheSameStatement) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n17=IN\r\n[Data File]\r\nLast ID=7\r\n");
    db->addUser({.userIdn = 1, .userId = "7", .name = "Ann", .customFields = {{1, "1234"}}});
    // The second event falls exactly on the range's end and is exported; the third, one second
    // later, is not. All three log IDs are below the stored "Last ID" of 7, so the export shows
    // that a date range ignores that mark, and it must also leave it unchanged.
    db->addEvents({{.logIdn = 1, .dateTime = bioStarTime(2010, 1, 1), .readerIdn = 542, .userId = 7},
                   {.logIdn = 2, .dateTime = bioStarTime(2010, 1, 2), .readerIdn = 17, .userId = 7},
                   {.logIdn = 3, .dateTime = bioStarTime(2010, 1, 2, 0, 0, 1), .readerIdn = 17, .userId = 7}});
    EXPECT_EQ(runExport({ExportKind::DateRange, {2010, 1, 1}, {2010, 1, 2}}), common::RunOutcome::Completed);
    EXPECT_EQ(readFile(clockPath()),
              "00001234 01/01/2010 00:00:00 O 0000000542\r\n"
              "00001234 02/01/2010 00:00:00 I 0000000017\r\n");
    EXPECT_EQ(storedLastId(), 7);
}

INSTANTIATE_TEST_SUITE_P(Databases, ExportRunOn,
                         ::testing::Values(Backend{"SqliteVarchar", false, TextColumns::Bounded},
                                           Backend{"SqliteText", false, TextColumns::Unbounded},
                                           Backend{"MariaDbVarchar", true, TextColumns::Bounded},
                                           Backend{"MariaDbText", true, TextColumns::Unbounded}),
                         [](const auto& info) { return std::string(info.param.name); });

class ExportRunOnMariaDb : public ExportRunDatabase {
protected:
    void SetUp() override {
        REQUIRE_MARIADB_SERVER();
        useBioStar({"MariaDb", true, TextColumns::Bounded});
    }
};

TEST_F(ExportRunOnMariaDb, AWrongPasswordShowsTheDriversMessageWithoutThePassword) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    // The semicolon and closing brace have special meaning in ODBC connection strings. Searching
    // below for the part after the semicolon also catches a message that shows only that tail.
    const std::string wrong = "Not;the}password";
    connection.setConnectionString(
        fixtures::mariaDbConnectionString(static_cast<fixtures::MariaDbBioStar&>(*db).database(), wrong));
    EXPECT_EQ(runExport(), common::RunOutcome::BioStarUnreachable);
    ASSERT_EQ(host.errors.size(), 1u);
    const std::string& box = host.errors[0];
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(box.rfind("Error opening database [", 0), 0u) << box;
    EXPECT_NE(box.find("Access denied for user 'clockferry_test'"), std::string::npos) << box;
    EXPECT_EQ(box.find("the}password"), std::string::npos) << box;
    EXPECT_EQ(box.find(fixtures::kMariaDbPassword), std::string::npos) << box;
    EXPECT_FALSE(fileExists(clockPath()));
    EXPECT_EQ(storedLastId(), 1000);
}

// The run fetches the whole result before it writes its first line, so a session that the
// server ends while the run waits for its rows leaves the clock file and "Last ID" exactly as
// they were. The test holds the event log locked, so the run's statement waits on the server
// until a second session kills the run's connection.
TEST_F(ExportRunOnMariaDb, TheServerEndingTheSessionDuringTheFetchEndsTheRunWithTheDriversMessage) {
    writeFile(iniPath(), "[Readers]\r\n542=OUT\r\n[Data File]\r\nLast ID=1000\r\n");
    // Existing content makes both truncation and appending visible in the final comparison.
    const std::string before = "00001234 31/12/2009 08:00:00 O 0000000542\r\n";
    writeFile(clockPath(), before);
    db->addUser({.userIdn = 1, .userId = "7", .name = "Ann", .customFields = {{1, "1234"}}});
    db->addEvents(200, [](std::size_t i) {
        const auto n = static_cast<std::int64_t>(i);
        return fixtures::BioStarEvent{.logIdn = 1001 + n, .dateTime = kNoon2010 + n, .readerIdn = 542, .userId = 7};
    });
    const std::string database = static_cast<fixtures::MariaDbBioStar&>(*db).database();
    // The lock belongs to this session and blocks reads from other sessions, so it has to be held
    // before the run starts.
    fixtures::MariaDbSession locker(db->connectionString());
    locker.execute("LOCK TABLES TB_EVENT_LOG WRITE");

    std::atomic<bool> killed{false};
    std::string killerFailure;
    // The kill needs its own thread because runExport blocks this one. killerFailure is a plain
    // string, read only after the join.
    std::thread killer([&] {
        try {
            fixtures::MariaDbSession admin(db->connectionString());
            // The deadline bounds the wait: if the statement is never seen, the loop ends and the
            // unlock below lets the run finish.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!killed && std::chrono::steady_clock::now() < end) {
                // Matches sessions in this test's database that wait for a table. The locker holds
                // the lock rather than waiting, and CONNECTION_ID() excludes the polling session.
                const auto waiting =
                    admin.integers("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + database +
                                   "' AND STATE LIKE 'Waiting for table%' AND ID <> CONNECTION_ID()");
                // None means the run has not reached its statement yet; several would leave the
                // target unclear, so both cases poll again.
                if (waiting.size() == 1) {
                    admin.execute("KILL CONNECTION " + std::to_string(waiting[0]));
                    killed = true;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        } catch (const std::exception& e) {
            // An exception leaving the thread function would terminate the whole test program, so
            // its text is kept for the main thread to report.
            killerFailure = e.what();
        }
        // Reached after a kill, a timeout or a caught exception, so the run is not left blocked on
        // the lock.
        locker.execute("UNLOCK TABLES");
    });

    const common::RunOutcome outcome = runExport();
    // Join before any ASSERT: a failing ASSERT returns from the test, and destroying a joinable
    // thread terminates the program.
    killer.join();
    EXPECT_EQ(outcome, common::RunOutcome::BioStarFailed);
    ASSERT_EQ(host.errors.size(), 1u);
    const std::string& message = host.errors[0];
    ASSERT_TRUE(killerFailure.empty()) << killerFailure;
    ASSERT_TRUE(killed) << "the run's statement was never seen waiting";
    // MariaDB's ODBC driver tags its messages with "[ma-" and its version, so matching only the
    // start does not tie the test to one version.
    EXPECT_NE(message.find("[ma-"), std::string::npos) << "the driver's message: " << message;
    EXPECT_EQ(readFile(clockPath()), before);
    EXPECT_EQ(storedLastId(), 1000);
    EXPECT_TRUE(host.labels.empty()) << "no row count was shown";
    EXPECT_FALSE(connection.isOpen());
}

}  // namespace
