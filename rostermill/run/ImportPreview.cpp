/*
 * Counts what an import would do by putting each BioStar user through the import's own statements
 * without executing an insert. previewOnce settles the settings, opens both databases, prepares
 * the statements, then walks the users. For each of a user's three inserts, foresee measures the
 * values against the prepared statement, then seeks the key among those already met and in the
 * database. Counts and refusals gather in report_, which the memo, the run line and lastReport all
 * draw on. Statements live between openConnections and letGo, which drops them before it closes
 * the attachment they were prepared on.
 */
#include "rostermill/run/ImportPreview.h"

#include "common/BioStarAnswerTimeout.h"
#include "common/OpenErrorText.h"
#include "platform/FileStatus.h"
#include "platform/Termination.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"
#include "rostermill/run/AttendanceConnection.h"
#include "rostermill/run/BioStarUserQuery.h"

#include <cstdio>

namespace rostermill {

namespace {

// What a refused value's message says in a dry run, where Firebird has said nothing yet.
constexpr const char* kTooLongMessage = "longer than the column takes";

const char* previewOutcomeText(common::RunOutcome outcome) {
    using common::RunOutcome;
    switch (outcome) {
        case RunOutcome::Completed: return "nothing written";
        case RunOutcome::ValuesRefused:
            return "nothing written; the import would leave out the rows whose values would be refused";
        case RunOutcome::BadSettings: return "refused: a setting cannot be used";
        case RunOutcome::NotWritable: return "refused: the settings file cannot be written";
        case RunOutcome::BioStarUnreachable: return "ended early: BioStar cannot be opened";
        case RunOutcome::BioStarFailed: return "ended early: BioStar failed";
        case RunOutcome::AttendanceUnreachable: return "ended early: the attendance database cannot be opened";
        case RunOutcome::AttendanceFailed: return "ended early: the attendance database failed";
        case RunOutcome::Interrupted: return "ended by a signal";
        // Takes every outcome without a wording of its own here, so a newly added outcome reads as
        // a failure until it gets a case.
        default: return "ended early: failed";
    }
}

// Firebird compares text keys with trailing blanks ignored: "12" and "12 " are one key.
std::string keyOf(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Only blanks at the end go: " 12" keeps its leading one, and a key of nothing but blanks
    // becomes the empty key.
    return text;
}

}  // namespace

std::string describeImportPreview(const ImportPreviewReport& report) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", report.seconds);
    // The counts text already ends in "; ", so the seconds follow it directly; 0.44 prints as "0.4
    // s".
    return "Rostermill dry run: " + describeImportCounts(report.counts, report.refusals, CountsWording::WouldBe) +
           seconds + "; " + previewOutcomeText(report.outcome) + " (exit status " +
           std::to_string(common::exitStatusFor(report.outcome)) + ")";
}

// The inserts keep pointers to the statement texts, and both connections and the host are held by
// reference, so all of them must outlive this object. cancelRequested_ is declared ahead of frame_
// and so has its value before the frame is given it.
ImportPreview::ImportPreview(common::ProgramEnvironment environment, platform::OdbcConnection& bioStarConnection,
                             platform::FirebirdDatabase& attendanceDatabase, ImportHost& host)
    : environment_(std::move(environment)),
      bioStarConnection_(bioStarConnection),
      attendanceDatabase_(attendanceDatabase),
      host_(host),
      frame_("Rostermill", cancelRequested_, host, ". Nothing was written."),
      employee_{&employeeInsertText(), &employeeLookupText(), {}, {}, {}},
      card_{&cardInsertText(), &cardLookupText(), {}, {}, {}},
      department_{&departmentInsertText(), &departmentLookupText(), {}, {}, {}} {}

// After a finished run this is a second letGo, so everything in it must bear being done twice.
ImportPreview::~ImportPreview() { letGo(); }

common::RunOutcome ImportPreview::run() {
    // A fresh report for each call; otherwise a second run would add its counts and refusals to
    // the first one's.
    report_ = ImportPreviewReport{};
    report_.outcome = frame_.run(
        common::RunMode::Auto, [&] { return previewOnce(); },
        [&](common::RunOutcome outcome, double seconds) {
            // Stored before the line is made, since describeImportPreview takes the outcome and
            // the time from the report.
            report_.outcome = outcome;
            report_.seconds = seconds;
            return describeImportPreview(report_);
        });
    letGo();
    return report_.outcome;
}

// The read-only transaction is rolled back, the statements freed and both databases let go.
void ImportPreview::letGo() noexcept {
    for (Insert* insert : {&employee_, &card_, &department_}) {
        insert->statement.reset();
        insert->lookup.reset();
        // Keys met in one run must not make the next run's users count as already there.
        insert->seen.clear();
    }
    employeeUpdate_.reset();
    attendanceDatabase_.close();
    bioStarConnection_.close();
}

common::RunOutcome ImportPreview::previewOnce() {
    if (!settingsCanBeWritten()) return common::RunOutcome::NotWritable;
    const ImportSettings settings = peekImportSettings(environment_.settingsPath);
    // Must come before the check, which judges the chosen departments this puts into state_.
    chooseDepartments(settings, state_);
    const std::optional<common::EmployeeColumn> column = checkImportSettings(settings, state_, host_);
    if (!column) return common::RunOutcome::BadSettings;
    bioStarConnection_.setNoAnswerLimit(settings.answerTimeout,
                                        common::answerTimeoutSettingText(environment_.settingsPath));
    platform::throwIfTerminationRequested();
    if (auto early = openConnections()) return *early;
    prepareStatements();
    countRows(*column);
    attendanceDatabase_.rollback();
    host_.addMemoLine("");
    host_.addMemoLine("Dry run: nothing was written");
    for (const auto& line : summaryLines(report_.counts, CountsWording::WouldBe)) host_.addMemoLine(line);
    for (const auto& refusal : report_.refusals) host_.addMemoLine(describeRefusal(refusal));
    // One refused insert is enough: 119 users that fit and one that does not still end as
    // ValuesRefused.
    return report_.counts.valuesRefused > 0 ? common::RunOutcome::ValuesRefused : common::RunOutcome::Completed;
}

// A run writes back the keys it keeps before anything else, and ends there when it cannot; a
// dry run that passed over it would promise an import that cannot happen.
bool ImportPreview::settingsCanBeWritten() {
    // With no key to write back, a read-only settings file does not stop an import, so it does not
    // stop the dry run either.
    if (!importSettingsWouldBeWritten(environment_.settingsPath)) return true;
    if (const auto problem = platform::writeProblem(environment_.settingsPath)) {
        host_.showError("Cannot write file \"" + environment_.settingsPath + "\": " + *problem +
                        ". An import would write nothing.");
        return false;
    }
    return true;
}

// In the run's order and with its boxes: BioStar, then the attendance database.
std::optional<common::RunOutcome> ImportPreview::openConnections() {
    if (auto refused = openBioStar(bioStarConnection_, host_)) return refused;
    const AttendanceLocation location =
        loadAttendanceLocation(environment_.stateFolder(), environment_.registryRoot, host_);
    if (!connectDatabase(attendanceDatabase_, location, host_)) return common::RunOutcome::AttendanceUnreachable;
    // Started before prepareStatements, whose statements belong inside it. An early return above
    // leaves whatever is open to letGo in run.
    attendanceDatabase_.startReadOnlyTransaction();
    return std::nullopt;
}

// Prepared inside the read-only transaction; an insert prepared there is never executed.
void ImportPreview::prepareStatements() {
    auto& db = attendanceDatabase_;
    // All three inserts are prepared before the first user, because foresee needs their declared
    // lengths from the first row on.
    for (Insert* insert : {&employee_, &card_, &department_}) {
        insert->statement =
            std::make_unique<platform::FirebirdStatement>(db, insert->text->lines, insert->text->parameters);
        insert->lookup = std::make_unique<platform::FirebirdStatement>(db, insert->lookupText->lines,
                                                                       insert->lookupText->parameters);
    }
    const auto& update = employeeUpdateText();
    employeeUpdate_ = std::make_unique<platform::FirebirdStatement>(db, update.lines, update.parameters);
}

void ImportPreview::countRows(const common::EmployeeColumn& column) {
    platform::OdbcQuery query(bioStarConnection_);
    for (const auto& line : bioStarUserQueryLines(column, state_.chosenDepartments, state_.chosenCount)) {
        query.addLine(line);
    }
    query.open();
    query.first();
    const UserRows rows(query, column);
    // One date serves all rows: it only fills a parameter that is never stored, so passing
    // midnight changes no count.
    const auto today = localToday();
    ImportCounts& counts = report_.counts;
    for (; !query.eof(); query.next()) {
        platform::throwIfTerminationRequested();
        // Counted before the employee number is looked at: 120 rows with 3 lacking a number leave
        // 117 users, each with three inserts to foresee.
        ++counts.rows;
        const UserValues user = rows.current();
        if (user.employeeNumber.empty()) {
            ++counts.withoutEmployeeNumber;
            continue;
        }
        // Refused moves neither counter, as foresee has already counted it.
        const auto tally = [&](Foreseen foreseen, std::int64_t& added, std::int64_t& there) {
            if (foreseen == Foreseen::Added) ++added;
            if (foreseen == Foreseen::AlreadyThere) ++there;
        };
        // The three inserts are judged independently, as the run commits them one by one: a
        // refused employee still has a card and a department counted.
        tally(foresee(
                  employee_, user, user.employeeNumber,
                  [&](platform::FirebirdStatement& st) { setEmployeeValues(st, user, today); },
                  [&](platform::FirebirdStatement& st) { setEmployeeKey(st, user); }),
              counts.employeesAdded, counts.employeesThere);
        // The key given here and the one setCardKey puts into the look-up must name the same card,
        // or the remembered keys and the database would answer for different rows.
        tally(foresee(
                  card_, user, cardKeyOf(user), [&](platform::FirebirdStatement& st) { setCardValues(st, user); },
                  [&](platform::FirebirdStatement& st) { setCardKey(st, user); }),
              counts.cardsAdded, counts.cardsThere);
        // Users commonly share a department: of three with one new code, the first counts as added
        // and the other two as already there.
        tally(foresee(
                  department_, user, user.departmentCode,
                  [&](platform::FirebirdStatement& st) { setDepartmentValues(st, user); },
                  [&](platform::FirebirdStatement& st) { setDepartmentKey(st, user); }),
              counts.departmentsAdded, counts.departmentsThere);
    }
}

// A value too long for its column is refused before the row's key is met, as the insert
// refuses it; otherwise the key is there when this dry run would have added it or the
// database holds it.
ImportPreview::Foreseen ImportPreview::foresee(Insert& insert, const UserValues& user, const std::string& key,
                                               const std::function<void(platform::FirebirdStatement&)>& setValues,
                                               const std::function<void(platform::FirebirdStatement&)>& setKey) {
    // The values are set only to be measured; the insert is not executed.
    setValues(*insert.statement);
    const std::vector<std::string> tooLong = insert.statement->parametersLongerThanDeclared();
    if (!tooLong.empty()) {
        RefusedValue refusal{user.bioStarUser, insert.text->table, {}, kTooLongMessage};
        for (const auto& name : tooLong) refusal.columns += (refusal.columns.empty() ? "" : ",") + name;
        // Counted once per insert, however many columns are too long: two of them give one refusal
        // with both names, joined by a comma. The key is not remembered, so a later user with the
        // same key and fitting values can still count as added.
        ++report_.counts.valuesRefused;
        report_.refusals.push_back(std::move(refusal));
        return Foreseen::Refused;
    }
    // The key is remembered before the database is asked, whatever the answer. With "12" and then
    // "12 ", the first goes on to the look-up and the second ends here without a query.
    if (!insert.seen.insert(keyOf(key)).second) return Foreseen::AlreadyThere;
    setKey(*insert.lookup);
    if (insert.lookup->findsRow()) return Foreseen::AlreadyThere;
    return Foreseen::Added;
}

}  // namespace rostermill
