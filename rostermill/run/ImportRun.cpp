#include "rostermill/run/ImportRun.h"

#include "common/BioStarAnswerTimeout.h"
#include "common/BioStarRead.h"
#include "common/OpenErrorText.h"
#include "common/RunHistory.h"
#include "platform/LocalTime.h"
#include "platform/StopPoint.h"
#include "platform/SystemLog.h"
#include "platform/Termination.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "rostermill/run/BioStarUserQuery.h"
#include "rostermill/run/DepartmentList.h"
#include "rostermill/run/ImportLock.h"
#include "rostermill/run/ImportValues.h"

#include <algorithm>

namespace rostermill {

namespace {

// Refusals named in full on the run line; the memo names every one.
constexpr std::size_t kRefusalsOnTheRunLine = 5;

// Firebird's message on one line.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            if (!line.empty() && line.back() != ' ') line += "; ";
        } else {
            line += c;
        }
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == ';')) line.pop_back();
    return line;
}

}  // namespace

std::vector<std::string> summaryLines(const ImportCounts& counts, CountsWording wording) {
    const bool wouldBe = wording == CountsWording::WouldBe;
    const auto line = [](std::string label, std::int64_t value) { return label + " : " + std::to_string(value); };
    const auto added = [&](const char* what) {
        return std::string(what) + (wouldBe ? " that would be added" : " added");
    };
    std::vector<std::string> lines{line("Rows read", counts.rows),
                                   line(added("Employees"), counts.employeesAdded),
                                   line("Employees already there", counts.employeesThere),
                                   line(added("Cards"), counts.cardsAdded),
                                   line("Cards already there", counts.cardsThere),
                                   line(added("Departments"), counts.departmentsAdded),
                                   line("Departments already there", counts.departmentsThere),
                                   line("Users without an employee number", counts.withoutEmployeeNumber)};
    if (counts.valuesRefused > 0) {
        lines.push_back(line(wouldBe ? "Values that would be refused by the attendance database"
                                     : "Values refused by the attendance database",
                             counts.valuesRefused));
    }
    return lines;
}

std::string describeRefusal(const RefusedValue& refusal) {
    std::string where = refusal.table;
    if (!refusal.columns.empty()) where += "." + refusal.columns;
    return "BioStar user " + refusal.bioStarUser + ": " + where + " refused: " + refusal.message;
}

std::chrono::year_month_day localToday() {
    const platform::LocalDateTime now = platform::localNow();
    return std::chrono::year_month_day{std::chrono::year{now.year},
                                       std::chrono::month{static_cast<unsigned>(now.month)},
                                       std::chrono::day{static_cast<unsigned>(now.day)}};
}

ImportRun::ImportRun(common::ProgramEnvironment environment, Today today, RostermillState& state,
                     platform::OdbcConnection& bioStarConnection, platform::FirebirdDatabase& attendanceDatabase,
                     ImportHost& host)
    : environment_(std::move(environment)),
      today_(std::move(today)),
      state_(state),
      bioStarConnection_(bioStarConnection),
      attendanceDatabase_(attendanceDatabase),
      host_(host),
      frame_("Rostermill", state.cancelRequested, host),
      userQuery_(bioStarConnection) {
    frame_.keepHistoryIn(common::runHistoryPathFor(environment_.settingsPath));
}

ImportRun::~ImportRun() = default;

common::RunOutcome ImportRun::run() {
    counts_ = ImportCounts{};
    refusals_.clear();
    const common::RunOutcome outcome = frame_.run(
        environment_.runMode(), [&] { return importOnce(); },
        [&](common::RunOutcome ended, double seconds) {
            return describeImportRun(counts_, ended, seconds, refusals_);
        });
    // A refused start (a run already going on) is not this call's to end.
    if (outcome != common::RunOutcome::Refused) endAttendanceUse();
    return outcome;
}

// However the run ended, the database is let go and the lock with it: a window left open
// after a cancelled or failed run must not keep other imports out.
void ImportRun::endAttendanceUse() noexcept {
    employeeInsert_.reset();
    employeeUpdate_.reset();
    cardInsert_.reset();
    departmentInsert_.reset();
    attendanceDatabase_.close();
    databaseLock_.release();
}

namespace {

const char* outcomeText(common::RunOutcome outcome) {
    using common::RunOutcome;
    switch (outcome) {
        case RunOutcome::Completed: return "completed";
        case RunOutcome::ValuesRefused: return "completed without the rows whose values were refused";
        case RunOutcome::Refused: return "refused: a run was already in progress";
        case RunOutcome::NoReaders:
        case RunOutcome::BadSettings: return "refused: a setting cannot be used";
        case RunOutcome::BioStarUnreachable: return "ended early: BioStar cannot be opened";
        case RunOutcome::BioStarFailed: return "ended early: BioStar failed";
        case RunOutcome::AttendanceUnreachable: return "ended early: the attendance database cannot be opened";
        case RunOutcome::AttendanceFailed:
            return "stopped by a failure of the attendance database; the rows before it are stored";
        case RunOutcome::NotWritable: return "ended early: the settings file cannot be written";
        case RunOutcome::Locked: return "refused: another import holds the attendance database";
        case RunOutcome::Cancelled: return "cancelled; the rows before it are stored";
        case RunOutcome::Interrupted: return "ended by a signal; the rows before it are stored";
        case RunOutcome::PunchLoaderFailed:
        case RunOutcome::Failed: return "ended early: failed";
    }
    return "ended";
}

std::string addedAndThere(const char* what, std::int64_t added, std::int64_t there, CountsWording wording) {
    const std::string count = std::to_string(added);
    return std::string(what) +
           (wording == CountsWording::WouldBe ? " " + count + " would be added" : " added " + count) + " (" +
           std::to_string(there) + " already there)";
}

}  // namespace

void logRefusedImport(const std::string& settingsPath, common::RunOutcome outcome) {
    const std::string line = describeImportRun(ImportCounts{}, outcome, 0.0);
    platform::logLine("Rostermill", platform::LogLevel::Error, line);
    common::recordRefusedStart(settingsPath, "Rostermill", common::RunMode::Auto, outcome, line);
}

std::string describeImportCounts(const ImportCounts& counts, const std::vector<RefusedValue>& refusals,
                                 CountsWording wording) {
    std::string line = "rows read " + std::to_string(counts.rows) + "; " +
                       addedAndThere("employees", counts.employeesAdded, counts.employeesThere, wording) + "; " +
                       addedAndThere("cards", counts.cardsAdded, counts.cardsThere, wording) + "; " +
                       addedAndThere("departments", counts.departmentsAdded, counts.departmentsThere, wording) +
                       "; users without an employee number " + std::to_string(counts.withoutEmployeeNumber) + "; ";
    if (counts.valuesRefused > 0) {
        const std::string count = std::to_string(counts.valuesRefused);
        line += wording == CountsWording::WouldBe ? "values " + count + " would be refused ("
                                                  : "values refused " + count + " (";
        for (std::size_t i = 0; i < refusals.size() && i < kRefusalsOnTheRunLine; ++i) {
            if (i > 0) line += " | ";
            line += describeRefusal(refusals[i]);
        }
        if (refusals.size() > kRefusalsOnTheRunLine) {
            line += " | and " + std::to_string(refusals.size() - kRefusalsOnTheRunLine) + " more";
        }
        line += "); ";
    }
    return line;
}

std::string describeImportRun(const ImportCounts& counts, common::RunOutcome outcome, double seconds,
                              const std::vector<RefusedValue>& refusals) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    return "Rostermill AUTO: " + describeImportCounts(counts, refusals, CountsWording::Done) + time + "; " +
           outcomeText(outcome) + " (exit status " + std::to_string(common::exitStatusFor(outcome)) + ")";
}

common::RunOutcome ImportRun::importOnce() {
    const ImportSettings settings = readSettings();
    const std::optional<common::EmployeeColumn> column = checkImportSettings(settings, state_, host_);
    if (!column) return common::RunOutcome::BadSettings;
    bioStarConnection_.setNoAnswerLimit(settings.answerTimeout,
                                        common::answerTimeoutSettingText(environment_.settingsPath));
    if (auto early = openConnections()) return *early;
    platform::stopPoint("import-databases-open");
    host_.awaitingBioStarAnswer();
    if (auto stopped = openUserQuery(*column)) return *stopped;
    try {
        prepareStatements();
    } catch (const platform::FirebirdError& e) {
        throw namingDatabase(e);
    }
    if (auto early = importRows(*column)) return *early;
    finish();
    return counts_.valuesRefused > 0 ? common::RunOutcome::ValuesRefused : common::RunOutcome::Completed;
}

// Firebird's messages name the table or the operation but not the database
// ("attempted update on read-only database"): the run's own failure says which it was.
platform::FirebirdError ImportRun::namingDatabase(const platform::FirebirdError& error) const {
    return platform::FirebirdError(
        std::string(error.what()) + "\n(the attendance database \"" + attendanceService_ + "\")", error.codes(),
        error.sqlCode());
}

std::optional<common::RunOutcome> openBioStar(platform::OdbcConnection& connection, common::MessageSink& messages) {
    try {
        connection.open();
    } catch (const platform::OdbcError& e) {
        messages.showError(common::openErrorText(e.what()));
        return common::RunOutcome::BioStarUnreachable;
    }
    return std::nullopt;
}

void chooseDepartments(const ImportSettings& settings, RostermillState& state) {
    state.departmentList = settings.departmentList;
    splitList(state.listPieces, state.pieceCount, state.departmentList, kDepartmentSeparator);
    pairDepartments(state.chosenDepartments, kDepartmentTableSize - 1, state.chosenCount, state.listPieces,
                    kDepartmentTableSize - 1, state.pieceCount);
}

std::optional<std::string> importSettingsRefusal(const ImportSettings& settings, const RostermillState& state) {
    // The tables hold so many pieces; the departments beyond them would go unimported
    // without a word.
    const auto pieces =
        std::count(settings.departmentList.begin(), settings.departmentList.end(), kDepartmentSeparator);
    if (pieces > kDepartmentTableSize) {
        return "The \"" + std::string(kDepartmentNamesKey) + "\" setting lists " + std::to_string(pieces / 2) +
               " departments; at most " + std::to_string(kDepartmentTableSize / 2) +
               " can be imported in one run. Choose fewer departments. Nothing was imported.";
    }
    return checkUserQuerySettings(settings.employeeNumberField, state.chosenDepartments, state.chosenCount);
}

std::optional<common::EmployeeColumn> checkImportSettings(const ImportSettings& settings, const RostermillState& state,
                                                          common::MessageSink& messages) {
    if (auto problem = importSettingsRefusal(settings, state)) {
        messages.showError(*problem);
        return std::nullopt;
    }
    return common::EmployeeColumn::named(settings.employeeNumberField);
}

// The column name is written straight back as read; the chosen departments are parsed
// into the program-wide tables.
ImportSettings ImportRun::readSettings() {
    ImportSettings settings = readImportSettings(environment_.settingsPath);
    chooseDepartments(settings, state_);
    return settings;
}

// BioStar first, then the attendance database, whose own box has been shown when it fails.
// Between reading the attendance database's location and attaching to it, the run makes
// sure it is the only import writing there.
std::optional<common::RunOutcome> ImportRun::openConnections() {
    if (auto refused = openBioStar(bioStarConnection_, host_)) return refused;
    const AttendanceLocation location =
        loadAttendanceLocation(environment_.stateFolder(), environment_.registryRoot, host_);
    // A database left attached by an earlier run that stopped is let go, and its lock with it,
    // before the lock is taken afresh for the location now stored.
    attendanceDatabase_.close();
    attendanceService_ = location.service();
    if (!lockDatabase(location)) return common::RunOutcome::Locked;
    if (!connectDatabase(attendanceDatabase_, location, host_)) {
        databaseLock_.release();
        return common::RunOutcome::AttendanceUnreachable;
    }
    // The lock is seen only by programs sharing this folder; one on another machine, or in
    // another installation, is found attached to the database itself.
    if (auto other = otherImportAttached(attendanceDatabase_)) {
        host_.showError(importLockRefusal(location, *other));
        return common::RunOutcome::Locked;
    }
    return std::nullopt;
}

bool ImportRun::lockDatabase(const AttendanceLocation& location) {
    databaseLock_.release();
    databaseLock_ = takeImportLockBeside(environment_.settingsPath, location);
    if (databaseLock_.held()) return true;
    host_.showError(importLockRefusal(location, databaseLock_));
    return false;
}

std::optional<common::RunOutcome> ImportRun::openUserQuery(const common::EmployeeColumn& column) {
    userQuery_.close();
    userQuery_.clearSql();
    for (const auto& line : bioStarUserQueryLines(column, state_.chosenDepartments, state_.chosenCount)) {
        userQuery_.addLine(line);
    }
    if (auto stopped = common::readFromBioStar(userQuery_, host_, state_.cancelRequested, "Cancel Import ?", "users")) {
        return stopped;
    }
    userQuery_.first();
    return std::nullopt;
}

std::optional<common::RunOutcome> ImportRun::importRows(const common::EmployeeColumn& column) {
    const auto rowCount = static_cast<std::int64_t>(userQuery_.rowCount());
    host_.setProgressMaximum(rowCount);
    host_.setRecordsLabel("Records to process = " + std::to_string(rowCount));
    counts_.rows = 0;

    const UserRows rows(userQuery_, column);
    while (!userQuery_.eof()) {
        host_.processEventsWhenDue();
        // Each row's inserts are committed one by one: ending between rows loses nothing
        // half-done.
        if (platform::terminationRequested()) return common::RunOutcome::Interrupted;
        ++counts_.rows;
        host_.setProgressPosition(counts_.rows);
        if (state_.cancelRequested) {
            if (host_.askYesNo("Cancel Import ?")) return common::RunOutcome::Cancelled;
            state_.cancelRequested = false;
        }
        const UserValues user = rows.current();
        // A user without an employee number is counted and passed over.
        if (user.employeeNumber.empty()) {
            ++counts_.withoutEmployeeNumber;
        } else {
            currentUser_ = user.bioStarUser;
            try {
                insertEmployee(user);
                insertCard(user);
                insertDepartment(user);
            } catch (const platform::FirebirdError& e) {
                const platform::FirebirdError named = namingDatabase(e);
                reportStop(rowCount, named.what());
                throw named;
            }
        }
        userQuery_.next();
    }
    return std::nullopt;
}

// The run ends here without its closing steps; the memo tells how far it got and what is
// stored, so that nobody takes the rows before it for the whole import.
void ImportRun::reportStop(std::int64_t rowCount, const std::string& error) {
    host_.addMemoLine("");
    host_.addMemoLine("Stopped by an error at row " + std::to_string(counts_.rows) + " of " + std::to_string(rowCount));
    host_.addMemoLine(oneLine(error));
    for (const auto& line : summaryLines(counts_)) host_.addMemoLine(line);
}

void ImportRun::finish() {
    host_.setProgressPosition(static_cast<std::int64_t>(userQuery_.rowCount()));
    host_.showCloseButton();
    bioStarConnection_.close();
    endAttendanceUse();
    host_.setStartEnabled(true);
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
    employeeInsert_.reset();
    employeeUpdate_.reset();
    cardInsert_.reset();
    departmentInsert_.reset();
    auto& db = attendanceDatabase_;
    const auto& insert = employeeInsertText();
    employeeInsert_ = std::make_unique<platform::FirebirdStatement>(db, insert.lines, insert.parameters);
    const auto& update = employeeUpdateText();
    employeeUpdate_ = std::make_unique<platform::FirebirdStatement>(db, update.lines, update.parameters);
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
        attendanceDatabase_.startTransaction();
        if (!statement) {
            statement = std::make_unique<platform::FirebirdStatement>(attendanceDatabase_, text.lines, text.parameters);
        }
        setParameters(*statement);
        statement->execute();
        attendanceDatabase_.commit();
        return Inserted::Added;
    } catch (const platform::FirebirdError& e) {
        if (platform::isRowAlreadyThere(e)) {
            attendanceDatabase_.rollback();
            return Inserted::AlreadyThere;
        }
        if (platform::isValueRefused(e)) {
            attendanceDatabase_.rollback();
            refuse(statement.get(), text, e);
            return Inserted::Refused;
        }
        try {
            attendanceDatabase_.rollback();
        } catch (const platform::FirebirdError&) {
            // A database that cannot roll back has lost the transaction with the failure
            // that ends the run; that failure is the one to report.
        }
        throw;
    }
}

// The refused insert is named at once in the memo, so that the window shows it while the
// run goes on, and kept for the run line.
void ImportRun::refuse(const platform::FirebirdStatement* statement, const StatementText& text,
                       const platform::FirebirdError& error) {
    RefusedValue refusal{currentUser_, text.table, {}, oneLine(error.what())};
    if (statement) {
        for (const auto& name : statement->parametersLongerThanDeclared()) {
            refusal.columns += (refusal.columns.empty() ? "" : ",") + name;
        }
    }
    ++counts_.valuesRefused;
    host_.addMemoLine(describeRefusal(refusal));
    refusals_.push_back(std::move(refusal));
}

void ImportRun::insertEmployee(const UserValues& user) {
    // Today is asked at each insert, so that a run crossing midnight dates later employees
    // the day they were added.
    const Inserted result = guarded(employeeInsert_, employeeInsertText(),
                                    [&](platform::FirebirdStatement& st) { setEmployeeValues(st, user, today_()); });
    if (result != Inserted::Refused) ++(result == Inserted::Added ? counts_.employeesAdded : counts_.employeesThere);
}

void ImportRun::insertCard(const UserValues& user) {
    const Inserted result =
        guarded(cardInsert_, cardInsertText(), [&](platform::FirebirdStatement& st) { setCardValues(st, user); });
    if (result != Inserted::Refused) ++(result == Inserted::Added ? counts_.cardsAdded : counts_.cardsThere);
}

void ImportRun::insertDepartment(const UserValues& user) {
    const Inserted result = guarded(departmentInsert_, departmentInsertText(),
                                    [&](platform::FirebirdStatement& st) { setDepartmentValues(st, user); });
    if (result != Inserted::Refused) {
        ++(result == Inserted::Added ? counts_.departmentsAdded : counts_.departmentsThere);
    }
}

}  // namespace rostermill
