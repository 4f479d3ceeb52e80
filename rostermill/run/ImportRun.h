#pragma once
// The staff import run (the "&Merge" action): reads the settings, opens
// BioStar and the attendance database, asks BioStar for the users of the chosen
// departments, and inserts an employee, a card and a department for every user that has
// an employee number, each insert in its own transaction. It runs on the caller's thread
// and lets the window handle its events once per row through the host.
//
// The main window keeps one ImportRun for the life of the program:
//   rostermill::ImportRun run(environment, localToday, state, bioStarConnection, attendanceDatabase, host);
//   // BitBtn1Click and Timer1Timer:
//   if (run.isRunning()) return;          // menu actions that use a connection check too
//   try { run.run(); } catch (const std::exception& e) { boxes.error(e.what()); }
//
// An insert that finds its row there already (the employee, card or department exists) is
// rolled back and passed over. An insert whose values the table refuses (too long, out of
// range, a constraint) is rolled back, named in the memo and the run line (the BioStar user,
// the table and column, Firebird's message) and counted; the run goes on with the next
// insert and ends as ValuesRefused, so that one bad BioStar value never holds up the users
// after it. Any other failure of an insert (a full disk, an I/O error, a lost connection, a
// database shut down, read-only or damaged, a missing table) is rolled back and ends the run
// at once: the rows committed before it stay, the memo says where the run stopped, why, and
// what it had done, and the failure leaves run() as a FirebirdError with Firebird's own text
// and the database's location, never as a finished run.
//
// Every failure (a settings write, the BioStar query, preparing a statement, a failing
// insert) ends the run with one error box holding the driver's own text and an outcome
// (common/RunFrame.h); as the run's own failures do, they leave the connections as they are
// and the buttons untouched.
//
// One run at a time per attendance database, across processes: the run takes a lock on
// the database's location before attaching to it, and after attaching looks in Firebird's
// monitoring tables for another import attached from elsewhere; a run that finds either
// shows who holds it and ends (RunOutcome::Locked). However a run ends, it detaches from
// the attendance database and lets go of the lock, so that an idle window holds up nobody.
#include "common/EmployeeNumberFields.h"
#include "common/ProgramEnvironment.h"
#include "common/RunFrame.h"
#include "common/RunOutcome.h"
#include "platform/FileLock.h"
#include "platform/odbc/OdbcQuery.h"
#include "rostermill/run/AttendanceConnection.h"
#include "rostermill/run/AttendanceStatements.h"
#include "rostermill/run/ImportHost.h"
#include "rostermill/run/ImportSettings.h"
#include "rostermill/run/RostermillState.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class OdbcConnection;
class FirebirdDatabase;
class FirebirdError;
class FirebirdStatement;
}  // namespace platform

namespace rostermill {

// Today's date on the local clock.
std::chrono::year_month_day localToday();

// Today's date, asked at every employee insert for its employment date; tests fix it.
using Today = std::function<std::chrono::year_month_day()>;

// What the last run did. After a complete run, for employees, cards and departments alike,
// added + already there + rows without an employee number = rows.
struct ImportCounts {
    std::int64_t rows = 0;  // rows visited, the number reported as "Imported : "
    std::int64_t withoutEmployeeNumber = 0;
    std::int64_t employeesAdded = 0;
    std::int64_t employeesThere = 0;  // refused: the employee number exists
    std::int64_t cardsAdded = 0;
    std::int64_t cardsThere = 0;
    std::int64_t departmentsAdded = 0;
    std::int64_t departmentsThere = 0;
    std::int64_t valuesRefused = 0;  // inserts whose values the attendance database refused
};

// An insert of one BioStar user that the attendance database refused for its values.
struct RefusedValue {
    std::string bioStarUser;  // the user's number in BioStar (nUserIdn)
    std::string table;
    std::string columns;  // the columns whose values were too long; empty when Firebird's message names it
    std::string message;  // Firebird's, on one line
};

// "BioStar user 17: EMP.EMP_NO refused: <Firebird's message>".
std::string describeRefusal(const RefusedValue& refusal);

// Whether the counts tell what a run did or what a dry run found it would do.
enum class CountsWording { Done, WouldBe };

// The memo's account of a run, one line per count, below the "Imported : " line
// ("Employees added : 2", or for a dry run "Employees that would be added : 2").
std::vector<std::string> summaryLines(const ImportCounts& counts, CountsWording wording = CountsWording::Done);

// The counts as the run line gives them, each followed by "; ": "rows read 3; employees added 2
// (1 already there); ...", or "employees 2 would be added (1 already there)". The values
// refused are named after the counts, the first few of them in full.
std::string describeImportCounts(const ImportCounts& counts, const std::vector<RefusedValue>& refusals,
                                 CountsWording wording);

// The settings' chosen departments, parsed into the program-wide tables.
void chooseDepartments(const ImportSettings& settings, RostermillState& state);

// Why a run refuses these settings before anything is opened (its error box's text: more
// departments than one run imports, a column name or a department code that cannot enter
// the user query), or nothing; state holds the departments chosen from them.
std::optional<std::string> importSettingsRefusal(const ImportSettings& settings, const RostermillState& state);

// The column the user query reads the employee number from; nothing, after the error box,
// when a setting cannot enter the query (the run is then refused with BadSettings).
std::optional<common::EmployeeColumn> checkImportSettings(const ImportSettings& settings, const RostermillState& state,
                                                          common::MessageSink& messages);

// Opens BioStar as a run and its dry run do; a failure is one box with the driver's text and
// BioStarUnreachable.
std::optional<common::RunOutcome> openBioStar(platform::OdbcConnection& connection, common::MessageSink& messages);

// The line an unattended run leaves on standard error and in the system log: "Rostermill
// AUTO: rows read 3; employees added 2 (1 already there); ...; 1.2 s; completed (exit status 0)".
// The values refused are named after the counts, the first few of them in full.
std::string describeImportRun(const ImportCounts& counts, common::RunOutcome outcome, double seconds,
                              const std::vector<RefusedValue>& refusals = {});

// The run line of an AUTO import refused before it could start (no connection string), logged
// as every run's line is, so that no scheduled run passes without one.
void logRefusedImport(const std::string& settingsPath, common::RunOutcome outcome);

class ImportRun {
public:
    ImportRun(common::ProgramEnvironment environment, Today today, RostermillState& state,
              platform::OdbcConnection& bioStarConnection, platform::FirebirdDatabase& attendanceDatabase,
              ImportHost& host);
    ~ImportRun();

    common::RunOutcome run();

    // True from the start of run() until it returns; the window refuses a second run and
    // the menu actions that use the connections meanwhile.
    bool isRunning() const { return frame_.isRunning(); }
    const ImportCounts& counts() const { return counts_; }
    const std::vector<RefusedValue>& refusals() const { return refusals_; }

private:
    enum class Inserted { Added, AlreadyThere, Refused };

    common::RunOutcome importOnce();
    ImportSettings readSettings();
    std::optional<common::RunOutcome> openConnections();
    bool lockDatabase(const AttendanceLocation& location);
    std::optional<common::RunOutcome> openUserQuery(const common::EmployeeColumn& column);
    // The rows; an early end (cancel, termination request) as its outcome.
    std::optional<common::RunOutcome> importRows(const common::EmployeeColumn& column);
    void finish();
    void endAttendanceUse() noexcept;
    void reportStop(std::int64_t rowCount, const std::string& error);
    platform::FirebirdError namingDatabase(const platform::FirebirdError& error) const;
    void refuse(const platform::FirebirdStatement* statement, const StatementText& text,
                const platform::FirebirdError& error);
    void prepareStatements();
    void insertEmployee(const UserValues& user);
    void insertCard(const UserValues& user);
    void insertDepartment(const UserValues& user);
    Inserted guarded(std::unique_ptr<platform::FirebirdStatement>& statement, const StatementText& text,
                     const std::function<void(platform::FirebirdStatement&)>& setParameters);

    common::ProgramEnvironment environment_;
    Today today_;
    RostermillState& state_;
    platform::OdbcConnection& bioStarConnection_;
    platform::FirebirdDatabase& attendanceDatabase_;
    ImportHost& host_;
    common::RunFrame frame_;
    platform::OdbcQuery userQuery_;
    std::unique_ptr<platform::FirebirdStatement> employeeInsert_;
    std::unique_ptr<platform::FirebirdStatement> employeeUpdate_;
    std::unique_ptr<platform::FirebirdStatement> cardInsert_;
    std::unique_ptr<platform::FirebirdStatement> departmentInsert_;
    platform::FileLock databaseLock_;  // held while attendanceDatabase is attached by a run
    std::string attendanceService_;    // the database the run attached to, for its messages
    std::string currentUser_;          // the BioStar user whose row is being imported
    ImportCounts counts_;
    std::vector<RefusedValue> refusals_;
};

}  // namespace rostermill
