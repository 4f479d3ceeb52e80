#include "clockferry/run/ExportRun.h"

#include "clockferry/run/ClockFile.h"
#include "clockferry/run/ClockLine.h"
#include "clockferry/run/ExportJournal.h"
#include "common/ExitStatus.h"
#include "common/OpenErrorText.h"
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
    return "Cannot write file \"" + path + "\": " + reason + ". Nothing was exported.";
}

// Ends a run that stops after the connection was opened: the connection is closed and
// "&Convert Data" enabled again, whatever stopped it.
class EarlyEnd {
public:
    EarlyEnd(platform::OdbcConnection& connection, ExportHost& host) : connection_(connection), host_(host) {}
    ~EarlyEnd() {
        if (!armed_) return;
        connection_.close();
        if (convertDisabled_) {
            try {
                host_.setConvertEnabled(true);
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

std::string runLockPathFor(const std::string& settingsPath) { return platform::canonicalPath(settingsPath) + ".lock"; }

void settleUnfinishedExport(const std::string& settingsPath) {
    const platform::FileLock lock = platform::FileLock::tryAcquire(runLockPathFor(settingsPath), "Clockferry");
    // A journal under a lock held elsewhere belongs to a run still going on.
    if (!lock.held()) return;
    platform::removeStaleTemporaries(settingsPath);
    recoverUnfinishedExport(settingsPath);
}

namespace {

const char* outcomeText(ExportOutcome outcome) {
    switch (outcome) {
        case ExportOutcome::Completed: return "completed";
        case ExportOutcome::Refused: return "refused: a run was already in progress";
        case ExportOutcome::Locked: return "refused: another export holds the settings file";
        case ExportOutcome::NoReaders: return "refused: no reader is set up";
        case ExportOutcome::BadSettings: return "refused: a setting cannot be used";
        case ExportOutcome::NotWritable: return "ended early: a file cannot be written; nothing kept";
        case ExportOutcome::ConnectionFailed: return "ended early: BioStar cannot be opened";
        case ExportOutcome::BioStarFailed: return "ended early: BioStar failed; nothing kept";
        case ExportOutcome::Cancelled: return "cancelled; nothing kept";
        case ExportOutcome::Interrupted: return "ended by a signal; nothing kept";
        case ExportOutcome::Failed: return "ended early: failed; nothing kept";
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

}  // namespace

std::string describeExportRun(const ExportReport& report, common::RunMode mode) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", report.seconds);
    std::string line = std::string("Clockferry ") + modeWord(mode) + ": " +
                       (report.kind == ExportKind::NewClockings ? "new clockings" : "date range") + "; rows read " +
                       std::to_string(report.rowsRead) + "; lines exported " + std::to_string(report.linesExported) +
                       "; Last ID ";
    if (!report.lastIdBefore)
        line += "not read";
    else if (report.lastIdAfter && *report.lastIdAfter != *report.lastIdBefore)
        line += std::to_string(*report.lastIdBefore) + " -> " + std::to_string(*report.lastIdAfter);
    else
        line += std::to_string(*report.lastIdBefore) + " (unchanged)";
    line += report.punchLoaderStarted ? "; Punch Loader started; " : "; Punch Loader not started; ";
    line += std::string(seconds) + "; " + outcomeText(report.outcome) + " (exit status " +
            std::to_string(exitStatusFor(report.outcome)) + ")";
    return line;
}

int exitStatusFor(ExportOutcome outcome) {
    switch (outcome) {
        case ExportOutcome::Completed:
        case ExportOutcome::Refused: return common::kExitCompleted;
        case ExportOutcome::Locked: return common::kExitLocked;
        case ExportOutcome::NoReaders:
        case ExportOutcome::BadSettings: return common::kExitRefusedSettings;
        case ExportOutcome::NotWritable: return common::kExitFileNotWritable;
        case ExportOutcome::ConnectionFailed:
        case ExportOutcome::BioStarFailed: return common::kExitBioStarFailed;
        case ExportOutcome::Interrupted: return common::exitStatusForSignal(platform::terminationSignal());
        case ExportOutcome::Cancelled:
        case ExportOutcome::Failed: return common::kExitFailed;
    }
    return common::kExitFailed;
}

ExportRun::ExportRun(common::ProgramEnvironment environment, ClockferryState& state,
                     platform::OdbcConnection& connection, ExportHost& host)
    : environment_(std::move(environment)), state_(state), connection_(connection), host_(host) {}

ExportOutcome ExportRun::run(const ExportRequest& request) {
    // The run lets the window handle its events once per row; a timer tick or a click
    // that would start another run meanwhile finds it running and is refused.
    if (running_) return ExportOutcome::Refused;
    running_ = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{running_};

    const auto start = std::chrono::steady_clock::now();
    report_ = ExportReport{};
    report_.kind = request.kind;
    report_.outcome = runGuarded(request);
    report_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const common::RunMode mode = environment_.runMode();
    if (mode == common::RunMode::Auto || mode == common::RunMode::Timed) {
        const bool fine = report_.outcome == ExportOutcome::Completed;
        platform::logLine("Clockferry", fine ? platform::LogLevel::Information : platform::LogLevel::Error,
                          describeExportRun(report_, mode));
    }
    return report_.outcome;
}

ExportOutcome ExportRun::runGuarded(const ExportRequest& request) {
    // One export at a time per settings file, in this process and in any other.
    const platform::FileLock lock =
        platform::FileLock::tryAcquire(runLockPathFor(environment_.settingsPath), "Clockferry");
    if (!lock.held()) {
        if (lock.failed()) {
            host_.showError(cannotWriteText(environment_.settingsPath, lock.holder()));
            return ExportOutcome::NotWritable;
        }
        return refuseWhileLocked(lock.holder());
    }
    try {
        return runLocked(request);
    } catch (const platform::Interrupted&) {
        return ExportOutcome::Interrupted;
    } catch (const platform::OdbcError& e) {
        host_.showError(e.what());
        return ExportOutcome::BioStarFailed;
    } catch (const platform::FileError& e) {
        // Whatever failed, the run was undone: the next one exports the same clockings.
        host_.showError(std::string(e.what()) + ". Nothing was exported.");
        return ExportOutcome::NotWritable;
    } catch (const platform::IniWriteError& e) {
        host_.showError(std::string(e.what()) + ". Nothing was exported.");
        return ExportOutcome::NotWritable;
    } catch (const std::exception& e) {
        host_.showError(e.what());
        return ExportOutcome::Failed;
    }
}

// Another process is exporting with the same settings: nothing happens here. A timed
// program tries again after its delay, without a box that nobody may be there to answer.
ExportOutcome ExportRun::refuseWhileLocked(const std::string& holder) {
    const common::RunMode mode = environment_.runMode();
    if (mode == common::RunMode::Timed) {
        host_.startCountdown(readDelay(environment_.settingsPath));
        return ExportOutcome::Locked;
    }
    host_.showError("Another export is running with the settings file \"" + environment_.settingsPath + "\" (" +
                    holder + "). This export did not run, so that no clocking is exported twice.");
    if (mode == common::RunMode::Auto) host_.closeMainWindow();
    return ExportOutcome::Locked;
}

ExportOutcome ExportRun::runLocked(const ExportRequest& request) {
    // What an earlier run left unfinished is settled before anything is read.
    platform::removeStaleTemporaries(environment_.settingsPath);
    recoverUnfinishedExport(environment_.settingsPath);

    const ExportRunSettings settings = readSettings();
    ExportOutcome refusal = ExportOutcome::BadSettings;
    const std::optional<EventQuerySettings> statement = checkSettings(settings, refusal);
    if (!statement) return refusal;
    if (!checkFilesCanBeWritten(settings)) return ExportOutcome::NotWritable;
    platform::throwIfTerminationRequested();
    if (!openConnection()) return ExportOutcome::ConnectionFailed;
    EarlyEnd earlyEnd(connection_, host_);

    platform::OdbcQuery query(connection_);
    openEventQuery(query, request, *statement, settings.lastId);
    platform::throwIfTerminationRequested();
    const auto rowCount = static_cast<std::int64_t>(query.rowCount());
    report_.rowsRead = rowCount;
    if (!checkFreeSpace(settings, rowCount)) return ExportOutcome::NotWritable;
    host_.setConvertEnabled(false);
    earlyEnd.convertDisabled();
    state_.cancelRequested = false;
    host_.setRecordsLabel("Records to process = " + std::to_string(rowCount));

    ExportTransaction transaction(environment_.settingsPath, settings.clockFilePath, request.kind, settings.lastId);
    platform::EmptiedFile errorFile(environment_.programFolder + settings::kErrorFileName);
    const RowsExported rows = exportRows(query, transaction.clockFile(), settings);
    if (rows.endedEarly) {
        // Nothing of the run stays: the next run asks for the same events again.
        transaction.rollBack();
        return *rows.endedEarly;
    }
    if (request.kind == ExportKind::NewClockings) {
        transaction.commit(rows.lastLogId.value_or(settings.lastId));
        report_.lastIdAfter = rows.lastLogId.value_or(settings.lastId);
    } else {
        transaction.commit(std::nullopt);
    }
    errorFile.close();
    earlyEnd.dismiss();
    finish(rows, settings);
    return ExportOutcome::Completed;
}

ExportRunSettings ExportRun::readSettings() {
    ExportRunSettings settings = readExportRunSettings(environment_.settingsPath, environment_.programFolder);
    if (settings.refusal.empty()) {
        state_.delaySeconds = settings.delaySeconds;
        report_.lastIdBefore = settings.lastId;
    }
    return settings;
}

// The readers go into the process-wide table, and every value that would enter the
// statement is checked before anything is opened.
std::optional<EventQuerySettings> ExportRun::checkSettings(const ExportRunSettings& settings, ExportOutcome& refusal) {
    if (!settings.refusal.empty()) {
        host_.showError(settings.refusal);
        refusal = ExportOutcome::BadSettings;
        return std::nullopt;
    }
    std::vector<std::string> readerNumbers;
    bool readerTableFull = false;
    for (const ReaderSetting& reader : settings.readers) {
        if (!state_.readers.AddReader(reader.number, reader.direction)) readerTableFull = true;
        readerNumbers.push_back(reader.number);
    }
    // A lone reader line without a number makes an empty reader list too.
    const bool noReader = readerNumbers.empty() || (readerNumbers.size() == 1 && readerNumbers.front().empty());
    if (noReader) {
        host_.showError("You have to setup at least one reader");
        host_.runReaderSetup();
        refusal = ExportOutcome::NoReaders;
        return std::nullopt;
    }
    EventQueryCheck check = checkEventQuerySettings(settings.eventCodes, readerNumbers, settings.employeeColumnName);
    if (!check.settings) {
        host_.showError(check.refusal);
        refusal = ExportOutcome::BadSettings;
        return std::nullopt;
    }
    if (readerTableFull) {
        host_.showError(std::string("The section \"") + settings::kReadersSection + "\" holds more than " +
                        std::to_string(ReaderTable::kCapacity) + " readers; at most " +
                        std::to_string(ReaderTable::kCapacity) + " can be set up.");
        refusal = ExportOutcome::BadSettings;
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
        if (free && *free < need.bytes) {
            host_.showError(cannotWriteText(need.path, "its disk has " + std::to_string(*free) +
                                                           " bytes free, and this export needs at least " +
                                                           std::to_string(need.bytes)));
            return false;
        }
    }
    return true;
}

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

// The whole result is fetched here, so that the row count is known before the first row.
void ExportRun::openEventQuery(platform::OdbcQuery& query, const ExportRequest& request,
                               const EventQuerySettings& statement, std::uint32_t lastId) {
    // The range is computed for both kinds of export and used by the date range only.
    const std::int32_t rangeStart = DateTimeToBioStarTime(DateToDateTime(request.from));
    const std::int32_t rangeEnd = DateTimeToBioStarTime(DateToDateTime(request.to));
    for (const std::string& line : EventQueryLines(request.kind, statement)) query.addLine(line);
    if (request.kind == ExportKind::NewClockings) {
        query.setParameter(std::string(kLastIdParameter.name), lastId);
    } else {
        query.setParameter(std::string(kFromDateParameter.name), rangeStart);
        query.setParameter(std::string(kToDateParameter.name), rangeEnd);
    }
    query.open();
}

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
        host_.processEvents();
        if (platform::terminationRequested()) {
            rows.endedEarly = ExportOutcome::Interrupted;
            return rows;
        }
        if (state_.cancelRequested) {
            if (host_.askYesNo("Cancel Export ?")) {
                rows.endedEarly = ExportOutcome::Cancelled;
                return rows;
            }
            state_.cancelRequested = false;
        }
        EventRow event;
        event.employee = query.textView(employeeColumn);
        event.dateTime = static_cast<std::uint32_t>(query.integer(timeColumn));
        event.readerIdn = query.integer(readerColumn);
        event.tnaEvent = query.integer(tnaColumn);
        if (AppendClockLine(clockFile.buffer(), event, state_.readers, settings.cardPrefix)) {
            clockFile.endLine();
            ++report_.linesExported;
        }
        host_.setProgressPosition(rows.rowCount);
        ++rows.rowCount;
        // The last row's log number counts whether or not the row gave a line.
        rows.lastLogId = static_cast<std::uint32_t>(query.integer(logColumn));
    }
    return rows;
}

void ExportRun::finish(const RowsExported& rows, const ExportRunSettings& settings) {
    host_.setProgressPosition(rows.rowCount);
    host_.showCloseButton();
    connection_.close();
    host_.setConvertEnabled(true);
    if (rows.rowCount > 0 && state_.punchLoader.run) startPunchLoader(settings.clockFilePath);
    endAsTheRunModeAsks(rows.rowCount);
}

// Started without a shell: the path as stored, then its arguments.
void ExportRun::startPunchLoader(const std::string& clockFilePath) {
    std::vector<std::string> arguments{clockFilePath, "AUTO"};
    if (state_.punchLoader.minimized) arguments.emplace_back("MINIMIZED");
    platform::startProgram(state_.punchLoader.path, arguments);
    report_.punchLoaderStarted = true;
}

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
