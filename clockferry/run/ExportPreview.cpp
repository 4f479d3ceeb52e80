/*
 * Counts what an export would write, with the same settings checks, statement and line conversion
 * as a run, but adds up line lengths instead of writing the lines. run() hands previewOnce() to
 * the run frame; previewOnce() checks settings and files, opens the connection and lets
 * countLines() walk the rows. The figures gather in report_, which describeExportPreview() turns
 * into one line at the end, so a dry run that stops early still shows what was known by then. The
 * reader table is local to one call.
 */
#include "clockferry/run/ExportPreview.h"

#include "clockferry/run/ClockLine.h"
#include "clockferry/run/ExportJournal.h"
#include "common/ExitStatus.h"
#include "common/OpenErrorText.h"
#include "platform/FileStatus.h"
#include "platform/Termination.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"

#include <cstdio>
#include <vector>

namespace clockferry {

namespace {

// A clock line's end, CR LF, as the clock file writes it.
constexpr std::uint64_t kLineEndBytes = 2;

// Turns a missing column into an OdbcError that names it, so that a negative index is not used to
// read a row.
int columnOf(const platform::OdbcQuery& query, const std::string& name) {
    const int index = query.columnIndex(name);
    if (index < 0) throw platform::OdbcError("Field '" + name + "' not found");
    return index;
}

// Words the outcomes a dry run tells apart; the rest, such as Failed, share the default text.
// Completed reads as "nothing written" because a dry run that went through has still exported
// nothing.
const char* previewOutcomeText(common::RunOutcome outcome) {
    using common::RunOutcome;
    switch (outcome) {
        case RunOutcome::Completed: return "nothing written";
        case RunOutcome::NoReaders: return "refused: no reader is set up";
        case RunOutcome::BadSettings: return "refused: a setting cannot be used";
        case RunOutcome::NotWritable: return "refused: a file cannot be written";
        case RunOutcome::BioStarUnreachable: return "ended early: BioStar cannot be opened";
        case RunOutcome::BioStarFailed: return "ended early: BioStar failed";
        case RunOutcome::Interrupted: return "ended by a signal";
        default: return "ended early: failed";
    }
}

}  // namespace

std::string describeExportPreview(const ExportPreviewReport& report) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", report.seconds);
    std::string line = std::string("Clockferry dry run: ") +
                       (report.kind == ExportKind::NewClockings ? "new clockings" : "date range") + "; rows read " +
                       std::to_string(report.rowsRead) + "; lines it would write " +
                       std::to_string(report.linesToWrite) + " (" + std::to_string(report.bytesToWrite) + " bytes)";
    if (!report.clockFilePath.empty()) line += " to \"" + report.clockFilePath + "\"";
    line += "; Last ID ";
    // Three cases: without lastIdNow the dry run stopped before noting it; with 1000 now and 1003
    // to store the text is "1000 -> 1003 would be stored"; with an empty lastIdToStore (a date
    // range) or an equal one it is "1000 would stay".
    if (!report.lastIdNow)
        line += "not read";
    else if (report.lastIdToStore && *report.lastIdToStore != *report.lastIdNow)
        line += std::to_string(*report.lastIdNow) + " -> " + std::to_string(*report.lastIdToStore) + " would be stored";
    else
        line += std::to_string(*report.lastIdNow) + " would stay";
    line +=
        report.punchLoaderWouldStart ? "; Punch Loader would be started; " : "; Punch Loader would not be started; ";
    for (const auto& [reader, rows] : report.skippedWithoutDirection) {
        line += "reader " + std::to_string(reader) + " has no direction: " + std::to_string(rows) +
                (rows == 1 ? " clocking would be skipped; " : " clockings would be skipped; ");
    }
    if (report.unfinishedExportWaiting) line += "an unfinished export waits to be settled by the next run; ";
    line += std::string(seconds) + "; " + previewOutcomeText(report.outcome) + " (exit status " +
            std::to_string(common::exitStatusFor(report.outcome)) + ")";
    return line;
}

ExportPreview::ExportPreview(common::ProgramEnvironment environment, platform::OdbcConnection& connection,
                             common::MessageSink& messages)
    : environment_(std::move(environment)),
      connection_(connection),
      messages_(messages),
      frame_("Clockferry", cancelRequested_, messages, ". Nothing was written.") {}

common::RunOutcome ExportPreview::run(const ExportRequest& request) {
    // A fresh report, so that a second call does not add to the counts of the first.
    report_ = ExportPreviewReport{};
    report_.kind = request.kind;
    // The second function is given the outcome and the time, and must put both into report_ before
    // describing it, since the text is made from report_ alone.
    report_.outcome = frame_.run(
        common::RunMode::Auto, [&] { return previewOnce(request); },
        [&](common::RunOutcome outcome, double seconds) {
            report_.outcome = outcome;
            report_.seconds = seconds;
            return describeExportPreview(report_);
        });
    return report_.outcome;
}

common::RunOutcome ExportPreview::previewOnce(const ExportRequest& request) {
    // Looks only at whether the journal is there, before a check can refuse, so the report
    // mentions it even for a refused dry run; its contents are not read here.
    report_.unfinishedExportWaiting =
        platform::fileKind(journalPathFor(environment_.settingsPath)) != platform::FileKind::Missing;
    const ExportRunSettings settings = peekExportRunSettings(environment_.settingsPath, environment_.stateFolder());
    ReaderTable readers;
    common::RunOutcome refusal = common::RunOutcome::BadSettings;
    const std::optional<EventQuerySettings> statement = checkSettings(settings, readers, refusal);
    if (!statement) return refusal;
    report_.clockFilePath = settings.clockFilePath;
    // Noted only after the checks have passed: a dry run refused above reports Last ID as "not
    // read".
    report_.lastIdNow = settings.lastId;
    if (!filesCanBeWritten(settings)) return common::RunOutcome::NotWritable;
    platform::throwIfTerminationRequested();
    // Only a failure to open counts as unreachable; an error thrown later, while the query runs,
    // leaves this method as an exception for the frame.
    try {
        connection_.open();
    } catch (const platform::OdbcError& e) {
        messages_.showError(common::openErrorText(e.what()));
        return common::RunOutcome::BioStarUnreachable;
    }
    // A run that reads no row keeps "Last ID"; a date range never stores it.
    if (request.kind == ExportKind::NewClockings) report_.lastIdToStore = settings.lastId;
    countLines(request, *statement, settings, readers);
    connection_.close();
    // Rows count here, not lines: three rows whose readers all lack a direction give no line, yet
    // a run would still start Punch Loader.
    report_.punchLoaderWouldStart =
        report_.rowsRead > 0 && readPunchLoaderSettings(environment_.settingsPath, environment_.programFolder).run;
    return common::RunOutcome::Completed;
}

// The checks of a run, in its order and with its texts, on a reader table of its own.
std::optional<EventQuerySettings> ExportPreview::checkSettings(const ExportRunSettings& settings, ReaderTable& readers,
                                                               common::RunOutcome& refusal) {
    refusal = common::RunOutcome::BadSettings;
    if (!settings.refusal.empty()) {
        messages_.showError(settings.refusal);
        return std::nullopt;
    }
    std::vector<std::string> readerNumbers;
    bool readerTableFull = false;
    for (const ReaderSetting& reader : settings.readers) {
        // A full table is only remembered here, so that every number still reaches the statement
        // check and the missing-reader and statement errors come first, as in a run.
        if (!readers.addReader(reader.number, reader.direction)) readerTableFull = true;
        readerNumbers.push_back(reader.number);
    }
    if (hasNoReader(settings.readers)) {
        messages_.showError(noReaderText());
        refusal = common::RunOutcome::NoReaders;
        return std::nullopt;
    }
    EventQueryCheck check = checkEventQuerySettings(settings.eventCodes, readerNumbers, settings.employeeColumnName);
    if (!check.settings) {
        messages_.showError(check.refusal);
        return std::nullopt;
    }
    if (readerTableFull) {
        messages_.showError(readerTableFullText());
        return std::nullopt;
    }
    return std::move(check.settings);
}

// A run would be refused before its first row when it could not write both files; a dry run
// that passed over it would promise an export that cannot happen.
bool ExportPreview::filesCanBeWritten(const ExportRunSettings& settings) {
    for (const std::string& path : {environment_.settingsPath, settings.clockFilePath}) {
        if (const auto problem = platform::writeProblem(path)) {
            messages_.showError(cannotWriteFileText(path, *problem) + ". An export would write nothing.");
            return false;
        }
    }
    return true;
}

// The run's statement and conversion, the lines counted instead of written.
void ExportPreview::countLines(const ExportRequest& request, const EventQuerySettings& statement,
                               const ExportRunSettings& settings, const ReaderTable& readers) {
    platform::OdbcQuery query(connection_);
    for (const std::string& line : eventQueryLines(request.kind, statement)) query.addLine(line);
    // Each kind of statement has its own parameters: the last log number, or the two ends of the
    // date range as BioStar times.
    if (request.kind == ExportKind::NewClockings) {
        query.setParameter(std::string(kLastIdParameter.name), settings.lastId);
    } else {
        query.setParameter(std::string(kFromDateParameter.name), dateTimeToBioStarTime(dateToDateTime(request.from)));
        query.setParameter(std::string(kToDateParameter.name), dateTimeToBioStarTime(dateToDateTime(request.to)));
    }
    query.open();
    report_.rowsRead = static_cast<std::int64_t>(query.rowCount());
    query.first();
    // Looked up once, before the loop, so a missing column fails the dry run even when no row was
    // found.
    const int logColumn = columnOf(query, "nEventLogIdn");
    const int timeColumn = columnOf(query, "nDateTime");
    const int readerColumn = columnOf(query, "nReaderIdn");
    const int tnaColumn = columnOf(query, "nTNAEvent");
    const int employeeColumn = columnOf(query, settings.employeeColumnName);
    std::string line;
    for (; !query.eof(); query.next()) {
        platform::throwIfTerminationRequested();
        EventRow event;
        event.employee = query.textView(employeeColumn);
        event.dateTime = static_cast<std::uint32_t>(query.integer(timeColumn));
        event.readerIdn = query.integer(readerColumn);
        event.tnaEvent = query.integer(tnaColumn);
        // appendClockLine() adds to what is there, so the string is emptied for each row. Two
        // lines of 41 characters then count 43 + 43 = 86 bytes; without it the second would be
        // measured as 82 + 2.
        line.clear();
        if (appendClockLine(line, event, readers, settings.cardPrefix)) {
            ++report_.linesToWrite;
            report_.bytesToWrite += line.size() + kLineEndBytes;
        } else {
            ++report_.skippedWithoutDirection[event.readerIdn];
        }
        // The last row's log number counts whether or not the row gives a line.
        if (request.kind == ExportKind::NewClockings)
            report_.lastIdToStore = static_cast<std::uint32_t>(query.integer(logColumn));
    }
}

}  // namespace clockferry
