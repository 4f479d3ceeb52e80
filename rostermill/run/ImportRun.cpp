#include "rostermill/run/ImportRun.h"

#include "common/ExitStatus.h"
#include "common/OpenErrorText.h"
#include "platform/IniFile.h"
#include "platform/LocalTime.h"
#include "platform/StopPoint.h"
#include "platform/SystemLog.h"
#include "platform/Termination.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "rostermill/run/BioStarUserQuery.h"
#include "rostermill/run/DepartmentList.h"
#include "rostermill/run/HourwiseConnection.h"
#include "rostermill/run/ImportLock.h"
#include "rostermill/run/ImportValues.h"

namespace rostermill {

namespace {

constexpr std::chrono::year_month_day kFarFuture{std::chrono::year{2050}, std::chrono::December, std::chrono::day{31}};

class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

// A cancel request belongs to the run it was made in: once that run has ended, however it
// ended, the next one must not ask "Cancel Import ?" before anyone has pressed Cancel again.
class CancelRequestScope {
public:
    explicit CancelRequestScope(bool& request) : request_(request) {}
    ~CancelRequestScope() { request_ = false; }
    CancelRequestScope(const CancelRequestScope&) = delete;
    CancelRequestScope& operator=(const CancelRequestScope&) = delete;

private:
    bool& request_;
};

}  // namespace

std::vector<std::string> summaryLines(const ImportCounts& counts) {
    const auto line = [](const char* label, std::int64_t value) { return label + std::to_string(value); };
    return {line("Rows read : ", counts.rows),
            line("Employees added : ", counts.employeesAdded),
            line("Employees already there : ", counts.employeesThere),
            line("Cards added : ", counts.cardsAdded),
            line("Cards already there : ", counts.cardsThere),
            line("Departments added : ", counts.departmentsAdded),
            line("Departments already there : ", counts.departmentsThere),
            line("Users without an employee number : ", counts.withoutEmployeeNumber)};
}

std::chrono::year_month_day localToday() {
    const platform::LocalDateTime now = platform::localNow();
    return std::chrono::year_month_day{std::chrono::year{now.year},
                                       std::chrono::month{static_cast<unsigned>(now.month)},
                                       std::chrono::day{static_cast<unsigned>(now.day)}};
}

ImportRun::ImportRun(common::ProgramEnvironment environment, Today today, RostermillState& state,
                     platform::OdbcConnection& ADOConnection1, HourwiseDatabase& Database2, ImportHost& host)
    : environment_(std::move(environment)),
      today_(std::move(today)),
      state_(state),
      ADOConnection1_(ADOConnection1),
      Database2_(Database2),
      host_(host),
      qryBioStarEmp_(ADOConnection1) {}

ImportRun::~ImportRun() = default;

ImportOutcome ImportRun::run() {
    // The run pumps window events once per row, so "&Merge" or the start timer can call
    // here again while a run is going on; the second call must not touch the connections.
    if (running_) return ImportOutcome::Refused;
    RunningFlag flag(running_);
    CancelRequestScope cancelRequest(state_.cancelRequested);
    counts_ = ImportCounts{};
    const auto start = std::chrono::steady_clock::now();
    const ImportOutcome outcome = runGuarded();
    if (environment_.runMode() == common::RunMode::Auto) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        platform::logLine(
            "Rostermill",
            outcome == ImportOutcome::Completed ? platform::LogLevel::Information : platform::LogLevel::Error,
            describeImportRun(counts_, outcome, seconds));
    }
    return outcome;
}

// Every failure ends the run with its own box and an outcome that says which database or
// file failed; none leaves run() as an exception.
ImportOutcome ImportRun::runGuarded() {
    try {
        return runOnce();
    } catch (const platform::Interrupted&) {
        // A request to end the program, seen where the run could stop safely.
        return ImportOutcome::Interrupted;
    } catch (const platform::FirebirdError& e) {
        host_.showError(e.what());
        return ImportOutcome::AttendanceFailed;
    } catch (const platform::OdbcError& e) {
        host_.showError(e.what());
        return ImportOutcome::BioStarFailed;
    } catch (const platform::IniWriteError& e) {
        host_.showError(e.what());
        return ImportOutcome::NotWritable;
    } catch (const std::exception& e) {
        host_.showError(e.what());
        return ImportOutcome::Failed;
    }
}

int exitStatusFor(ImportOutcome outcome) {
    switch (outcome) {
        case ImportOutcome::Completed:
        case ImportOutcome::Refused: return common::kExitCompleted;
        case ImportOutcome::BadSettings: return common::kExitRefusedSettings;
        case ImportOutcome::BioStarUnreachable:
        case ImportOutcome::BioStarFailed: return common::kExitBioStarFailed;
        case ImportOutcome::AttendanceUnreachable:
        case ImportOutcome::AttendanceFailed: return common::kExitAttendanceFailed;
        case ImportOutcome::NotWritable: return common::kExitFileNotWritable;
        case ImportOutcome::Busy: return common::kExitLocked;
        case ImportOutcome::Interrupted: return common::exitStatusForSignal(platform::terminationSignal());
        case ImportOutcome::Cancelled:
        case ImportOutcome::Failed: return common::kExitFailed;
    }
    return common::kExitFailed;
}

namespace {

const char* outcomeText(ImportOutcome outcome) {
    switch (outcome) {
        case ImportOutcome::Completed: return "completed";
        case ImportOutcome::Refused: return "refused: a run was already in progress";
        case ImportOutcome::BadSettings: return "refused: a setting cannot be used";
        case ImportOutcome::BioStarUnreachable: return "ended early: BioStar cannot be opened";
        case ImportOutcome::BioStarFailed: return "ended early: BioStar failed";
        case ImportOutcome::AttendanceUnreachable: return "ended early: the attendance database cannot be opened";
        case ImportOutcome::AttendanceFailed:
            return "stopped by a failure of the attendance database; the rows before it are stored";
        case ImportOutcome::NotWritable: return "ended early: the settings file cannot be written";
        case ImportOutcome::Busy: return "refused: another import holds the attendance database";
        case ImportOutcome::Cancelled: return "cancelled; the rows before it are stored";
        case ImportOutcome::Interrupted: return "ended by a signal; the rows before it are stored";
        case ImportOutcome::Failed: return "ended early: failed";
    }
    return "ended";
}

std::string addedAndThere(const char* what, std::int64_t added, std::int64_t there) {
    return std::string(what) + " added " + std::to_string(added) + " (" + std::to_string(there) + " already there)";
}

}  // namespace

std::string describeImportRun(const ImportCounts& counts, ImportOutcome outcome, double seconds) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    return "Rostermill AUTO: rows read " + std::to_string(counts.rows) + "; " +
           addedAndThere("employees", counts.employeesAdded, counts.employeesThere) + "; " +
           addedAndThere("cards", counts.cardsAdded, counts.cardsThere) + "; " +
           addedAndThere("departments", counts.departmentsAdded, counts.departmentsThere) +
           "; users without an employee number " + std::to_string(counts.withoutEmployeeNumber) + "; " + time + "; " +
           outcomeText(outcome) + " (exit status " + std::to_string(exitStatusFor(outcome)) + ")";
}

ImportOutcome ImportRun::runOnce() {
    const ImportSettings settings = readSettings();
    const std::optional<common::EmployeeColumn> column = checkSettings(settings);
    if (!column) return ImportOutcome::BadSettings;
    if (auto early = openConnections()) return *early;
    platform::stopPoint("import-databases-open");
    openUserQuery(*column);
    prepareStatements();
    importRows(*column);
    if (counts_.interrupted) return ImportOutcome::Interrupted;
    if (counts_.cancelled) return ImportOutcome::Cancelled;
    finish();
    return ImportOutcome::Completed;
}

// The column name is written straight back as read; the chosen departments are parsed
// into the program-wide tables.
ImportSettings ImportRun::readSettings() {
    ImportSettings settings = readImportSettings(environment_.settingsPath);
    state_.DepartmentList = settings.departmentList;
    SplitList(state_.ListPieces, state_.PieceCount, state_.DepartmentList, kDepartmentSeparator);
    PairDepartments(state_.ChosenDepartments, kDepartmentTableSize - 1, state_.ChosenCount, state_.ListPieces,
                    kDepartmentTableSize - 1, state_.PieceCount);
    return settings;
}

// Values that cannot enter the user query refuse the run before anything is opened.
std::optional<common::EmployeeColumn> ImportRun::checkSettings(const ImportSettings& settings) {
    if (auto problem =
            checkUserQuerySettings(settings.employeeNumberField, state_.ChosenDepartments, state_.ChosenCount)) {
        host_.showError(*problem);
        return std::nullopt;
    }
    return common::EmployeeColumn::named(settings.employeeNumberField);
}

// BioStar first, then the attendance database, whose own box has been shown when it fails.
// Between reading the attendance database's location and attaching to it, the run makes
// sure it is the only import writing there.
std::optional<ImportOutcome> ImportRun::openConnections() {
    try {
        ADOConnection1_.open();
    } catch (const platform::OdbcError& e) {
        host_.showError(common::openErrorText(e.what()));
        return ImportOutcome::BioStarUnreachable;
    }
    configureDatabase(Database2_, {environment_.programFolder, environment_.registryRoot}, host_);
    if (!lockDatabase()) return ImportOutcome::Busy;
    if (!openConfiguredDatabase(Database2_, host_)) {
        databaseLock_.release();
        return ImportOutcome::AttendanceUnreachable;
    }
    return std::nullopt;
}

// Database2 is closed here (configureDatabase closed it), so a lock kept from an earlier
// run that left it attached is let go first and taken afresh for the location now stored.
bool ImportRun::lockDatabase() {
    databaseLock_.release();
    const std::string location = Database2_.paramValue("SERVER NAME");
    databaseLock_ = takeImportLock(location);
    if (databaseLock_.held()) return true;
    host_.showError(importLockRefusal(location, databaseLock_));
    return false;
}

void ImportRun::openUserQuery(const common::EmployeeColumn& column) {
    qryBioStarEmp_.close();
    qryBioStarEmp_.clearSql();
    for (const auto& line : bioStarUserQueryLines(column, state_.ChosenDepartments, state_.ChosenCount)) {
        qryBioStarEmp_.addLine(line);
    }
    qryBioStarEmp_.open();
    qryBioStarEmp_.first();
}

void ImportRun::importRows(const common::EmployeeColumn& column) {
    const auto rowCount = static_cast<std::int64_t>(qryBioStarEmp_.rowCount());
    host_.setProgressMaximum(rowCount);
    host_.setRecordsLabel("Records to process = " + std::to_string(rowCount));
    counts_.rows = 0;

    const int employeeColumn = qryBioStarEmp_.columnIndex(column.name());
    const int nameColumn = qryBioStarEmp_.columnIndex("sUserName");
    const int departmentColumn = qryBioStarEmp_.columnIndex("nDepartmentIdn");
    const int departmentNameColumn = qryBioStarEmp_.columnIndex("sName");
    if (employeeColumn < 0 || nameColumn < 0 || departmentColumn < 0 || departmentNameColumn < 0) {
        throw platform::OdbcError("The BioStar user query did not return the columns it names.");
    }
    while (!qryBioStarEmp_.eof()) {
        host_.processEvents();
        // Each row's inserts are committed one by one: ending between rows loses nothing
        // half-done.
        if (platform::terminationRequested()) {
            counts_.interrupted = true;
            return;
        }
        ++counts_.rows;
        host_.setProgressPosition(counts_.rows);
        if (state_.cancelRequested) {
            if (host_.askYesNo("Cancel Import ?")) {
                counts_.cancelled = true;
                return;
            }
            state_.cancelRequested = false;
        }
        const std::string employeeNumber = upperCaseAscii(qryBioStarEmp_.text(employeeColumn));
        const std::string name = upperCaseAscii(qryBioStarEmp_.text(nameColumn));
        const std::string departmentCode = upperCaseAscii(qryBioStarEmp_.text(departmentColumn));
        const std::string departmentName = upperCaseAscii(qryBioStarEmp_.text(departmentNameColumn));
        // A user without an employee number is counted and passed over.
        if (employeeNumber.empty()) {
            ++counts_.withoutEmployeeNumber;
        } else {
            try {
                insertEmployee(employeeNumber, name, departmentCode);
                insertCard(employeeNumber);
                insertDepartment(departmentCode, departmentName);
            } catch (const platform::FirebirdError&) {
                reportStop(rowCount);
                throw;
            }
        }
        qryBioStarEmp_.next();
    }
}

// The run ends here without its closing steps; the memo tells how far it got and what is
// stored, so that nobody takes the rows before it for the whole import.
void ImportRun::reportStop(std::int64_t rowCount) {
    host_.addMemoLine("");
    host_.addMemoLine("Stopped by an error at row " + std::to_string(counts_.rows) + " of " + std::to_string(rowCount));
    for (const auto& line : summaryLines(counts_)) host_.addMemoLine(line);
}

void ImportRun::finish() {
    host_.setProgressPosition(static_cast<std::int64_t>(qryBioStarEmp_.rowCount()));
    host_.showCloseButton();
    ADOConnection1_.close();
    Database2_.Close();
    databaseLock_.release();
    host_.setMergeEnabled(true);
    host_.restoreCursor();
    host_.addMemoLine("");
    host_.addMemoLine("Finished");
    host_.addMemoLine("Imported : " + std::to_string(counts_.rows));
    for (const auto& line : summaryLines(counts_)) host_.addMemoLine(line);
    host_.processEvents();
    host_.beep();
    host_.sleepMilliseconds(2000);
    if (environment_.runMode() == common::RunMode::Auto) {
        host_.closeMainWindow();
    } else {
        host_.showInformation("Finished\rImported : " + std::to_string(counts_.rows));
    }
}

void ImportRun::prepareStatements() {
    qryHWEmpInsert_.reset();
    qryHWEmpUpdate_.reset();
    qryHWButton_.reset();
    qryHWDept_.reset();
    auto& db = Database2_.connection();
    const auto& insert = qryHWEmpInsertText();
    qryHWEmpInsert_ = std::make_unique<platform::FirebirdStatement>(db, insert.lines, insert.parameters);
    const auto& update = qryHWEmpUpdateText();
    qryHWEmpUpdate_ = std::make_unique<platform::FirebirdStatement>(db, update.lines, update.parameters);
}

// One guarded unit: start a transaction, set the parameters, execute, commit. A row that
// is there already is rolled back and passed over; any other failure is rolled back and
// ends the run, since the database that failed would fail every later row as well and the
// run must not end as though it had imported them. The card and department statements are
// prepared at their first use inside the unit and kept for the rest of the run.
ImportRun::Inserted ImportRun::guarded(std::unique_ptr<platform::FirebirdStatement>& statement,
                                       const StatementText& text,
                                       const std::function<void(platform::FirebirdStatement&)>& setParameters) {
    try {
        Database2_.StartTransaction();
        if (!statement) {
            statement =
                std::make_unique<platform::FirebirdStatement>(Database2_.connection(), text.lines, text.parameters);
        }
        setParameters(*statement);
        statement->execute();
        Database2_.Commit();
        return Inserted::Added;
    } catch (const platform::FirebirdError& e) {
        if (platform::isRowAlreadyThere(e)) {
            Database2_.Rollback();
            return Inserted::AlreadyThere;
        }
        try {
            Database2_.Rollback();
        } catch (const platform::FirebirdError&) {
            // A database that cannot roll back has lost the transaction with the failure
            // that ends the run; that failure is the one to report.
        }
        throw;
    }
}

void ImportRun::insertEmployee(const std::string& employeeNumber, const std::string& name,
                               const std::string& department) {
    const Inserted result = guarded(qryHWEmpInsert_, qryHWEmpInsertText(), [&](platform::FirebirdStatement& st) {
        st.setText("EMP_NO", employeeNumber);
        st.setText("NAME", name);
        st.setText("SURNAME", "");
        st.setText("OCCUPATION", "01");
        st.setText("COST_CENTRE", "01");
        st.setText("HOLIDAYCALENDAR", "01");
        st.setText("GRADE", "01");
        st.setText("WORKPATTERN", "01");
        st.setText("DISCHARGED", "N");
        st.setText("ISACTIVE", "");
        // Asked at each insert, so that a run crossing midnight dates later employees the
        // day they were added.
        st.setDate("EMPLOYMENT_DATE", today_());
        st.setDate("DISCHARGE_DATE", kFarFuture);
        st.setText("DEPARTMENT", department);
        st.setText("COMPANY", "01");
    });
    ++(result == Inserted::Added ? counts_.employeesAdded : counts_.employeesThere);
}

void ImportRun::insertCard(const std::string& employeeNumber) {
    const Inserted result = guarded(qryHWButton_, qryHWButtonText(), [&](platform::FirebirdStatement& st) {
        st.setText("BUTTON_NUMBER", cardNumberFor(employeeNumber));
        st.setText("BUTTON_HLDR", employeeNumber);
        st.setDate("EXPIRY_DATE", kFarFuture);
    });
    ++(result == Inserted::Added ? counts_.cardsAdded : counts_.cardsThere);
}

void ImportRun::insertDepartment(const std::string& code, const std::string& name) {
    const Inserted result = guarded(qryHWDept_, qryHWDeptText(), [&](platform::FirebirdStatement& st) {
        st.setText("CODE", code);
        st.setText("DESCRIPTION", name);
    });
    ++(result == Inserted::Added ? counts_.departmentsAdded : counts_.departmentsThere);
}

}  // namespace rostermill
