/*
 * Carries out one export: takes the run lock, settles what an earlier run left, checks settings
 * and files, fetches the events, writes them as clock lines, commits lines and "Last ID" together,
 * then starts Punch Loader if asked. run() wraps this in the run frame and describes the result
 * through describeExportRun(). The order matters: settings, files and free space are checked
 * before the journal is written, and Punch Loader comes after the commit, so its failure cannot
 * undo lines. report_ collects the figures on the way; state_ holds the readers, the delay and the
 * cancel flag, and outlives a single run.
 */
#include "clockferry/run/ExportRun.h"

#include "clockferry/run/ClockFile.h"
#include "clockferry/run/ClockLine.h"
#include "clockferry/run/ExportJournal.h"
#include "clockferry/run/PunchLoaderEnd.h"
#include "common/BioStarAnswerTimeout.h"
#include "common/BioStarRead.h"
#include "common/ExitStatus.h"
#include "common/OpenErrorText.h"
#include "common/RunHistory.h"
#include "platform/AtomicFile.h"
#include "platform/DurableFile.h"
#include "platform/FileLock.h"
#include "platform/FileStatus.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/SystemLog.h"
#include "platform/Termination.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace clockferry {

namespace {

// The shortest clock line with its CR LF: 8 + 1 + 19 + 1 + 1 + 1 + 10 + 2 bytes.
constexpr std::uint64_t kShortestLineBytes = 43;
// Room the settings file needs to be replaced once more, beyond its own size.
constexpr std::uint64_t kSettingsRewriteMargin = 16 * 1024;

int columnOf(const platform::OdbcQuery& query, const std::string& name) {
    const int index = query.columnIndex(name);
    if (index < 0) throw platform::OdbcError("Field '" + name + "' not found");
    return index;
}

std::string cannotWriteText(const std::string& path, const std::string& reason) {
    return cannotWriteFileText(path, reason) + ". Nothing was exported.";
}

// Ends a run that stops after the connection was opened: the connection is closed and
// "&Convert Data" enabled again, whatever stopped it.
class EarlyEnd {
public:
    EarlyEnd(platform::OdbcConnection& connection, ExportHost& host) : connection_(connection), host_(host) {}
    // Runs on a return and on an exception alike. What setStartEnabled() throws is swallowed,
    // since an exception leaving a destructor would end the program. The button is touched only if
    // this run had disabled it.
    ~EarlyEnd() {
        if (!armed_) return;
        connection_.close();
        if (convertDisabled_) {
            try {
                host_.setStartEnabled(true);
            } catch (...) {}
        }
    }
    void convertDisabled() { convertDisabled_ = true; }
    void dismiss() { armed_ = false; }

private:
    platform::OdbcConnection& connection_;
    ExportHost& host_;
    bool armed_ = true;
    bool convertDisabled_ = false;
};

}  // namespace

// A single entry with an empty number counts as no reader at all; with two or more entries this
// test passes and the numbers are left to checkEventQuerySettings().
bool hasNoReader(const std::vector<ReaderSetting>& readers) {
    return readers.empty() || (readers.size() == 1 && readers.front().number.empty());
}

std::string noReaderText() { return "You have to setup at least one reader"; }

std::string readerTableFullText() {
    return std::string("The section \"") + settings::kReadersSection + "\" holds more than " +
           std::to_string(ReaderTable::kCapacity) + " readers; at most " + std::to_string(ReaderTable::kCapacity) +
           " can be set up.";
}

std::string cannotWriteFileText(const std::string& path, const std::string& reason) {
    return "Cannot write file \"" + path + "\": " + reason;
}

// Built from the canonical path, so that a settings file reached through a link and by its own
// name gives one lock, and the two exports shut each other out.
std::string runLockPathFor(const std::string& settingsPath) { return platform::canonicalPath(settingsPath) + ".lock"; }

// Does the clean-up of exportLocked() without a run. The lock is let go on return, so an export
// started afterwards must take it again. An error from the recovery goes on to the caller.
void settleUnfinishedExport(const std::string& settingsPath) {
    const platform::FileLock lock = platform::FileLock::tryAcquire(runLockPathFor(settingsPath), "Clockferry");
    // A journal under a lock held elsewhere belongs to a run still going on.
    if (!lock.held()) return;
    platform::removeStaleTemporaries(settingsPath);
    recoverUnfinishedExport(settingsPath);
}

namespace {

const char* outcomeText(common::RunOutcome outcome) {
    using common::RunOutcome;
    switch (outcome) {
        case RunOutcome::Completed: return "completed";
        case RunOutcome::ValuesRefused: return "completed without the values refused";
        case RunOutcome::Refused: return "refused: a run was already in progress";
        case RunOutcome::Locked: return "refused: another export holds the settings file";
        case RunOutcome::NoReaders: return "refused: no reader is set up";
        case RunOutcome::BadSettings: return "refused: a setting cannot be used";
        case RunOutcome::NotWritable: return "ended early: a file cannot be written; nothing kept";
        case RunOutcome::BioStarUnreachable: return "ended early: BioStar cannot be opened";
        case RunOutcome::BioStarFailed: return "ended early: BioStar failed; nothing kept";
        case RunOutcome::AttendanceUnreachable:
        case RunOutcome::AttendanceFailed:
        case RunOutcome::Failed: return "ended early: failed; nothing kept";
        case RunOutcome::Cancelled: return "cancelled; nothing kept";
        case RunOutcome::Interrupted: return "ended by a signal; nothing kept";
        case RunOutcome::PunchLoaderFailed: return "exported, but Punch Loader failed; the clockings stay exported";
    }
    return "ended";
}

const char* modeWord(common::RunMode mode) {
    switch (mode) {
        case common::RunMode::Auto: return "AUTO";
        case common::RunMode::Timed: return "TIMED";
        case common::RunMode::Interactive:
        case common::RunMode::Quiet: break;
    }
    return "by hand";
}

// Lines of a run that did not complete were undone: none of them stays in the clock file.
// Only Punch Loader comes after the commit, and it cannot undo the lines.
std::string linesText(const ExportReport& report) {
    // committed covers runs whose outcome is not Completed although their lines stay, such as one
    // with a failed Punch Loader. An undone run that had written 12 lines reads "0 lines kept (12
    // written and undone)".
    if (report.outcome == common::RunOutcome::Completed || report.committed)
        return "lines exported " + std::to_string(report.linesExported);
    if (report.linesExported == 0) return "0 lines kept";
    return "0 lines kept (" + std::to_string(report.linesExported) + " written and undone)";
}

}  // namespace

// For a start refused without going through ExportRun::run(): the report is given nothing but the
// outcome, and one text goes to both the system log and the run history, so the two agree.
void logRefusedExport(const std::string& settingsPath, common::RunMode mode, common::RunOutcome outcome) {
    ExportReport report;
    report.outcome = outcome;
    const std::string line = describeExportRun(report, mode);
    platform::logLine("Clockferry", platform::LogLevel::Error, line);
    common::recordRefusedStart(settingsPath, "Clockferry", mode, outcome, line);
}

std::string describeExportRun(const ExportReport& report, common::RunMode mode) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", report.seconds);
    std::string line = std::string("Clockferry ") + modeWord(mode) + ": " +
                       (report.kind == ExportKind::NewClockings ? "new clockings" : "date range") + "; rows read " +
                       std::to_string(report.rowsRead) + "; " + linesText(report) + "; Last ID ";
    // A date range leaves lastIdAfter empty and so reads as unchanged, as does a run that found no
    // row. With 1000 before and 1003 after, the text is "1000 -> 1003".
    if (!report.lastIdBefore)
        line += "not read";
    else if (report.lastIdAfter && *report.lastIdAfter != *report.lastIdBefore)
        line += std::to_string(*report.lastIdBefore) + " -> " + std::to_string(*report.lastIdAfter);
    else
        line += std::to_string(*report.lastIdBefore) + " (unchanged)";
    line += "; " + punchLoaderRunText(report.punchLoaderEnd) + "; ";
    for (const auto& [reader, rows] : report.skippedWithoutDirection) {
        line += "reader " + std::to_string(reader) + " has no direction: " + std::to_string(rows) +
                (rows == 1 ? " clocking skipped; " : " clockings skipped; ");
    }
    // outcomeText() would say "nothing kept" for a signal, which is wrong once the lines are
    // committed; the signal then only cut short the wait for Punch Loader.
    const bool keptThroughSignal = report.committed && report.outcome == common::RunOutcome::Interrupted;
    line += std::string(seconds) + "; " +
            (keptThroughSignal ? "ended by a signal while Punch Loader ran; the clockings stay exported"
                               : outcomeText(report.outcome)) +
            " (exit status " + std::to_string(common::exitStatusFor(report.outcome)) + ")";
    return line;
}

ExportRun::ExportRun(common::ProgramEnvironment environment, ClockferryState& state,
                     platform::OdbcConnection& connection, ExportHost& host)
    : environment_(std::move(environment)),
      state_(state),
      connection_(connection),
      host_(host),
      frame_("Clockferry", state.cancelRequested, host, ". Nothing was exported.") {
    // Uses the member and not the parameter, which was moved from in the initialiser list.
    frame_.keepHistoryIn(common::runHistoryPathFor(environment_.settingsPath));
}

common::RunOutcome ExportRun::run(const ExportRequest& request) {
    report_ = ExportReport{};
    report_.kind = request.kind;
    const common::RunMode mode = environment_.runMode();
    // Both functions work on report_: exportOnce() fills it in, and the second adds outcome and
    // time before the text is made, so the figures left in report_ are the ones described.
    report_.outcome = frame_.run(
        mode, [&] { return exportOnce(request); },
        [&](common::RunOutcome outcome, double seconds) {
            report_.outcome = outcome;
            report_.seconds = seconds;
            return describeExportRun(report_, mode);
        });
    return report_.outcome;
}

// One export at a time per settings file, in this process and in any other.
common::RunOutcome ExportRun::exportOnce(const ExportRequest& request) {
    // Held until exportLocked() has returned, which includes the wait for Punch Loader: another
    // export with this settings file is refused during that wait too.
    const platform::FileLock lock =
        platform::FileLock::tryAcquire(runLockPathFor(environment_.settingsPath), "Clockferry");
    if (!lock.held()) {
        if (lock.failed()) {
            host_.showError(cannotWriteText(environment_.settingsPath, lock.holder()));
            return common::RunOutcome::NotWritable;
        }
        return refuseWhileLocked(lock.holder());
    }
    return exportLocked(request);
}

// Another process is exporting with the same settings: nothing happens here. A timed
// program tries again after its delay, without a box that nobody may be there to answer.
common::RunOutcome ExportRun::refuseWhileLocked(const std::string& holder) {
    const common::RunMode mode = environment_.runMode();
    if (mode == common::RunMode::Timed) {
        // The delay is read straight from the file, because this run has not reached
        // readSettings(), which puts it into state_.
        host_.startCountdown(readDelay(environment_.settingsPath));
        return common::RunOutcome::Locked;
    }
    host_.showError("Another export is running with the settings file \"" + environment_.settingsPath + "\" (" +
                    holder + "). This export did not run, so that no clocking is exported twice.");
    if (mode == common::RunMode::Auto) host_.closeMainWindow();
    return common::RunOutcome::Locked;
}

common::RunOutcome ExportRun::exportLocked(const ExportRequest& request) {
    // What an earlier run left unfinished is settled before anything is read.
    platform::removeStaleTemporaries(environment_.settingsPath);
    // Must come before the new transaction, whose journal uses the same path and would replace the
    // record of the old length. If it throws, the run ends here and the old journal stays.
    recoverUnfinishedExport(environment_.settingsPath);

    const ExportRunSettings settings = readSettings();
    common::RunOutcome refusal = common::RunOutcome::BadSettings;
    const std::optional<EventQuerySettings> statement = checkSettings(settings, refusal);
    if (!statement) return refusal;
    if (!checkFilesCanBeWritten(settings)) return common::RunOutcome::NotWritable;
    platform::throwIfTerminationRequested();
    connection_.setNoAnswerLimit(settings.answerTimeout, common::answerTimeoutSettingText(environment_.settingsPath));
    if (!openConnection()) return common::RunOutcome::BioStarUnreachable;
    // Made before the query and the transaction, so it is destroyed after them: on an early return
    // the clock file is put back and the query is gone before the connection closes.
    EarlyEnd earlyEnd(connection_, host_);

    platform::OdbcQuery query(connection_);
    host_.awaitingBioStarAnswer();
    if (auto stopped = openEventQuery(query, request, *statement, settings.lastId)) return *stopped;
    platform::throwIfTerminationRequested();
    const auto rowCount = static_cast<std::int64_t>(query.rowCount());
    report_.rowsRead = rowCount;
    // The row count is known and this run has no journal yet, so a full disk refuses it with
    // nothing to undo.
    if (!checkFreeSpace(settings, rowCount)) return common::RunOutcome::NotWritable;
    host_.setStartEnabled(false);
    earlyEnd.convertDisabled();
    host_.setRecordsLabel("Records to process = " + std::to_string(rowCount));

    // From here until commit() an exception, from a column lookup or a failed write for instance,
    // undoes the run through the destructor; settings.lastId goes into the journal as the value to
    // compare with after a stop.
    ExportTransaction transaction(environment_.settingsPath, settings.clockFilePath, request.kind, settings.lastId);
    platform::EmptiedFile errorFile(environment_.stateFolder() + settings::kErrorFileName);
    const RowsExported rows = exportRows(query, transaction.clockFile(), settings);
    if (rows.endedEarly) {
        // Nothing of the run stays: the next run asks for the same events again.
        transaction.rollBack();
        return *rows.endedEarly;
    }
    const std::uint32_t lastIdAfter = transaction.commit(rows.lastLogId);
    // Set only once commit() has returned: when it throws, the report still describes the lines as
    // undone.
    report_.committed = true;
    if (request.kind == ExportKind::NewClockings) report_.lastIdAfter = lastIdAfter;
    errorFile.close();
    // finish() closes the connection and enables the button itself, and does so before Punch
    // Loader starts, so the guard is let off first.
    earlyEnd.dismiss();
    return finish(rows, settings, request.kind);
}

ExportRunSettings ExportRun::readSettings() {
    ExportRunSettings settings = readExportRunSettings(environment_.settingsPath, environment_.stateFolder());
    if (settings.refusal.empty()) {
        state_.delaySeconds = settings.delaySeconds;
        report_.lastIdBefore = settings.lastId;
    }
    return settings;
}

// The readers go into the process-wide table, and every value that would enter the
// statement is checked before anything is opened.
std::optional<EventQuerySettings> ExportRun::checkSettings(const ExportRunSettings& settings,
                                                           common::RunOutcome& refusal) {
    if (!settings.refusal.empty()) {
        host_.showError(settings.refusal);
        refusal = common::RunOutcome::BadSettings;
        return std::nullopt;
    }
    std::vector<std::string> readerNumbers;
    bool readerTableFull = false;
    for (const ReaderSetting& reader : settings.readers) {
        // The loop goes on past a full table so that readerNumbers stays complete; the error waits
        // until the checks on missing readers and on the statement have had their say.
        if (!state_.readers.addReader(reader.number, reader.direction)) readerTableFull = true;
        readerNumbers.push_back(reader.number);
    }
    if (hasNoReader(settings.readers)) {
        host_.showError(noReaderText());
        // The run still ends as NoReaders after the setup; readers entered there count from the
        // next run, which reads the settings afresh.
        host_.runReaderSetup();
        refusal = common::RunOutcome::NoReaders;
        return std::nullopt;
    }
    EventQueryCheck check = checkEventQuerySettings(settings.eventCodes, readerNumbers, settings.employeeColumnName);
    if (!check.settings) {
        host_.showError(check.refusal);
        refusal = common::RunOutcome::BadSettings;
        return std::nullopt;
    }
    if (readerTableFull) {
        host_.showError(readerTableFullText());
        refusal = common::RunOutcome::BadSettings;
        return std::nullopt;
    }
    return std::move(check.settings);
}

// A run whose "Last ID" could not be stored would export the same clockings again at every
// later run: both files must be writable before the first row.
bool ExportRun::checkFilesCanBeWritten(const ExportRunSettings& settings) {
    for (const std::string& path : {environment_.settingsPath, settings.clockFilePath}) {
        if (const auto problem = platform::writeProblem(path)) {
            host_.showError(cannotWriteText(path, *problem));
            return false;
        }
    }
    return true;
}

// An estimate made before writing: 1000 rows need 43,000 bytes for the clock file, and a settings
// file of 4,096 bytes needs 4,096 + 16,384 = 20,480. Longer lines can need more; a write that then
// fails is undone by the transaction.
bool ExportRun::checkFreeSpace(const ExportRunSettings& settings, std::int64_t rowCount) {
    const std::uint64_t linesNeed = static_cast<std::uint64_t>(rowCount) * kShortestLineBytes;
    const std::uint64_t settingsNeed =
        platform::fileSize(environment_.settingsPath).value_or(0) + kSettingsRewriteMargin;
    struct Need {
        const std::string& path;
        std::uint64_t bytes;
    };
    for (const Need& need : {Need{settings.clockFilePath, linesNeed}, Need{environment_.settingsPath, settingsNeed}}) {
        const std::optional<std::uint64_t> free = platform::freeBytes(need.path);
        // Free space that cannot be found out does not refuse the run.
        if (free && *free < need.bytes) {
            host_.showError(cannotWriteText(need.path, "its disk has " + std::to_string(*free) +
                                                           " bytes free, and this export needs at least " +
                                                           std::to_string(need.bytes)));
            return false;
        }
    }
    return true;
}

// Closes first, so that a connection left open earlier is not reused. An OdbcError becomes false
// with its text shown; another exception passes through.
bool ExportRun::openConnection() {
    connection_.close();
    try {
        connection_.open();
        return true;
    } catch (const platform::OdbcError& e) {
        host_.showError(common::openErrorText(e.what()));
        return false;
    }
}

// The whole result is fetched here, so that the row count is known before the first row; the
// window stays alive meanwhile, and a cancel confirmed then ends the run before anything is
// written.
std::optional<common::RunOutcome> ExportRun::openEventQuery(platform::OdbcQuery& query, const ExportRequest& request,
                                                            const EventQuerySettings& statement, std::uint32_t lastId) {
    // The range is computed for both kinds of export and used by the date range only.
    const std::int32_t rangeStart = dateTimeToBioStarTime(dateToDateTime(request.from));
    const std::int32_t rangeEnd = dateTimeToBioStarTime(dateToDateTime(request.to));
    for (const std::string& line : eventQueryLines(request.kind, statement)) query.addLine(line);
    if (request.kind == ExportKind::NewClockings) {
        query.setParameter(std::string(kLastIdParameter.name), lastId);
    } else {
        query.setParameter(std::string(kFromDateParameter.name), rangeStart);
        query.setParameter(std::string(kToDateParameter.name), rangeEnd);
    }
    return common::readFromBioStar(query, host_, state_.cancelRequested, "Cancel Export ?", "events");
}

// Turns the rows into lines in the clock file's buffer. When endedEarly is set, lines may already
// have been written, and the caller must roll back; the other fields then describe only the rows
// reached.
ExportRun::RowsExported ExportRun::exportRows(platform::OdbcQuery& query, ClockFile& clockFile,
                                              const ExportRunSettings& settings) {
    RowsExported rows;
    query.first();
    host_.setProgressMaximum(static_cast<std::int64_t>(query.rowCount()));
    const int logColumn = columnOf(query, "nEventLogIdn");
    const int timeColumn = columnOf(query, "nDateTime");
    const int readerColumn = columnOf(query, "nReaderIdn");
    const int tnaColumn = columnOf(query, "nTNAEvent");
    const int employeeColumn = columnOf(query, settings.employeeColumnName);
    for (; !query.eof(); query.next()) {
        // Comes before both tests, so that a signal or a cancel that arrives while window events
        // are handled is seen before this row is written.
        host_.processEventsWhenDue();
        if (platform::terminationRequested()) {
            rows.endedEarly = common::RunOutcome::Interrupted;
            return rows;
        }
        if (state_.cancelRequested) {
            if (host_.askYesNo("Cancel Export ?")) {
                rows.endedEarly = common::RunOutcome::Cancelled;
                return rows;
            }
            // Answered no: without the reset the question would come back at every row.
            state_.cancelRequested = false;
        }
        EventRow event;
        event.employee = query.textView(employeeColumn);
        event.dateTime = static_cast<std::uint32_t>(query.integer(timeColumn));
        event.readerIdn = query.integer(readerColumn);
        event.tnaEvent = query.integer(tnaColumn);
        // The line is built directly in the file's buffer and closed by endLine() only on true, so
        // appendClockLine() must leave nothing behind when it returns false, or the rest would run
        // into the next line.
        if (appendClockLine(clockFile.buffer(), event, state_.readers, settings.cardPrefix)) {
            clockFile.endLine();
            ++report_.linesExported;
        } else {
            // Read and counted as ever, but said: a reader saved without a direction would
            // otherwise drop its clockings without a word.
            ++report_.skippedWithoutDirection[event.readerIdn];
        }
        // Set before counting: three rows show positions 0, 1 and 2, and finish() moves the bar to
        // 3.
        host_.setProgressPosition(rows.rowCount);
        ++rows.rowCount;
        // The last row's log number counts whether or not the row gave a line.
        rows.lastLogId = static_cast<std::uint32_t>(query.integer(logColumn));
    }
    return rows;
}

// Called only after the commit. The connection is closed and the button enabled before Punch
// Loader is waited for, so neither depends on how long that program takes.
common::RunOutcome ExportRun::finish(const RowsExported& rows, const ExportRunSettings& settings, ExportKind kind) {
    host_.setProgressPosition(rows.rowCount);
    host_.showCloseButton();
    connection_.close();
    host_.setStartEnabled(true);
    common::RunOutcome outcome = common::RunOutcome::Completed;
    if (rows.rowCount > 0 && state_.punchLoader.run) outcome = runPunchLoader(settings.clockFilePath, kind);
    // A program told to end ends now; its window follows once the run has returned.
    if (outcome == common::RunOutcome::Interrupted) return outcome;
    endAsTheRunModeAsks(rows.rowCount);
    return outcome;
}

// Started without a shell: the path as stored, then its arguments. Waited for, so that the
// run line and the exit status say how it went; the window stays alive meanwhile.
common::RunOutcome ExportRun::runPunchLoader(const std::string& clockFilePath, ExportKind kind) {
    std::vector<std::string> arguments{clockFilePath, "AUTO"};
    if (state_.punchLoader.minimized) arguments.emplace_back("MINIMIZED");
    // The function is called during the wait: it keeps the window answering, and its false ends
    // the wait when a signal asks this program to stop.
    const platform::ProgramEnd end = platform::runProgram(state_.punchLoader.path, arguments, [&] {
        host_.processEvents();
        return !platform::terminationRequested();
    });
    report_.punchLoaderEnd = end;
    report_.punchLoaderStarted = end.kind != platform::ProgramEnd::Kind::NotStarted;
    // Both tests are needed: a Punch Loader that had already ended when the signal came is judged
    // by its own end, and one still running without a signal is left to punchLoaderFailed().
    if (end.kind == platform::ProgramEnd::Kind::StillRunning && platform::terminationRequested())
        return common::RunOutcome::Interrupted;
    if (!punchLoaderFailed(end)) return common::RunOutcome::Completed;
    host_.showError(
        punchLoaderFailureText(end, state_.punchLoader.path, clockFilePath, kind == ExportKind::NewClockings));
    return common::RunOutcome::PunchLoaderFailed;
}

// Reached after a failed Punch Loader as well, so an unattended program still closes and a timed
// one still counts down to its next run. delaySeconds is the value readSettings() stored in this
// run.
void ExportRun::endAsTheRunModeAsks(std::int64_t rowCount) {
    switch (environment_.runMode()) {
        case common::RunMode::Interactive:
            host_.showInformation("************ Finished ************\rExported : " + std::to_string(rowCount));
            break;
        case common::RunMode::Auto: host_.closeMainWindow(); break;
        case common::RunMode::Timed: host_.startCountdown(state_.delaySeconds); break;
        case common::RunMode::Quiet: break;
    }
}

}  // namespace clockferry
