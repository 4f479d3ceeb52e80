#pragma once
// The staff import run (the "&Merge" action, BitBtn1Click): reads the settings, opens
// BioStar and the attendance database, asks BioStar for the users of the chosen
// departments, and inserts an employee, a card and a department for every user that has
// an employee number, each insert in its own transaction. It runs on the caller's thread
// and lets the window handle its events once per row through the host.
//
// The main window keeps one ImportRun for the life of the program:
//   rostermill::ImportRun run(environment, localToday, state, ADOConnection1, Database2, host);
//   // BitBtn1Click and Timer1Timer:
//   if (run.isRunning()) return;          // menu actions that use a connection check too
//   try { run.run(); } catch (const std::exception& e) { boxes.error(e.what()); }
//
// Failures the run does not handle (a settings write, the BioStar query, preparing a
// statement, a rollback that fails, a connection that broke during the inserts) leave
// run() as exceptions whose what() is the driver's own text; the window shows it in its
// standard error box. As the run's own failures do, they leave the connections as they
// are and the buttons untouched.
#include "common/EmployeeNumberFields.h"
#include "common/ProgramEnvironment.h"
#include "platform/odbc/OdbcQuery.h"
#include "rostermill/run/HourwiseDatabase.h"
#include "rostermill/run/HourwiseStatements.h"
#include "rostermill/run/ImportHost.h"
#include "rostermill/run/ImportSettings.h"
#include "rostermill/run/RostermillState.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class OdbcConnection;
class FirebirdStatement;
}  // namespace platform

namespace rostermill {

// Today's date on the local clock.
std::chrono::year_month_day localToday();

// Today's date, the employment date of every employee inserted; tests fix it.
using Today = std::function<std::chrono::year_month_day()>;

// How a run ended, for callers and tests; the host has been told everything already.
enum class ImportOutcome {
    Completed,         // reached its end: summary shown or the main window closed (AUTO)
    Refused,           // a run was already in progress; nothing happened
    BadSettings,       // a department code or the column name cannot enter the query: error box
    ConnectionFailed,  // "Error opening database [...]" for BioStar or the attendance database
    Cancelled,         // "Cancel Import ?" answered Yes
    Interrupted,       // a termination request (SIGTERM, SIGINT, SIGHUP) ended it at a row
    Failed,            // a failure the run does not handle (the window's guard shows it)
};

// What the last run did, for tests and the benchmark.
struct ImportCounts {
    std::int64_t rows = 0;           // rows visited, the number reported as "Imported : "
    std::int64_t failedInserts = 0;  // inserts rolled back
    bool cancelled = false;          // "Cancel Import ?" answered Yes
    bool interrupted = false;        // a termination request ended it at a row
};

class ImportRun {
public:
    ImportRun(common::ProgramEnvironment environment, Today today, RostermillState& state,
              platform::OdbcConnection& ADOConnection1, HourwiseDatabase& Database2, ImportHost& host);
    ~ImportRun();

    ImportOutcome run();

    // True from the start of run() until it returns; the window refuses a second run and
    // the menu actions that use the connections meanwhile.
    bool isRunning() const { return running_; }
    const ImportCounts& counts() const { return counts_; }

private:
    ImportOutcome runOnce();
    ImportSettings readSettings();
    std::optional<common::EmployeeColumn> checkSettings(const ImportSettings& settings);
    bool openConnections();
    void openUserQuery(const common::EmployeeColumn& column);
    void importRows(const common::EmployeeColumn& column);
    void finish();
    void prepareStatements();
    void insertEmployee(const std::string& employeeNumber, const std::string& name, const std::string& department);
    void insertCard(const std::string& employeeNumber);
    void insertDepartment(const std::string& code, const std::string& name);
    void guarded(std::unique_ptr<platform::FirebirdStatement>& statement, const StatementText& text,
                 const std::function<void(platform::FirebirdStatement&)>& setParameters);

    common::ProgramEnvironment environment_;
    Today today_;
    RostermillState& state_;
    platform::OdbcConnection& ADOConnection1_;
    HourwiseDatabase& Database2_;
    ImportHost& host_;
    platform::OdbcQuery qryBioStarEmp_;
    std::unique_ptr<platform::FirebirdStatement> qryHWEmpInsert_;
    std::unique_ptr<platform::FirebirdStatement> qryHWEmpUpdate_;
    std::unique_ptr<platform::FirebirdStatement> qryHWButton_;
    std::unique_ptr<platform::FirebirdStatement> qryHWDept_;
    std::chrono::year_month_day employmentDate_{};
    ImportCounts counts_;
    bool running_ = false;
};

}  // namespace rostermill
