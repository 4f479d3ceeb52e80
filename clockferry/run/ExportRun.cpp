#include "clockferry/run/ExportRun.h"

#include "clockferry/run/ClockFile.h"
#include "clockferry/run/ClockLine.h"
#include "common/OpenErrorText.h"
#include "platform/DurableFile.h"
#include "platform/Launcher.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"

#include <vector>

namespace clockferry {

namespace {

int columnOf(const platform::OdbcQuery& query, const std::string& name) {
    const int index = query.columnIndex(name);
    if (index < 0) throw platform::OdbcError("Field '" + name + "' not found");
    return index;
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
    return runOnce(request);
}

ExportOutcome ExportRun::runOnce(const ExportRequest& request) {
    const ExportRunSettings settings = readSettings();
    ExportOutcome refusal = ExportOutcome::BadSettings;
    const std::optional<EventQuerySettings> statement = checkSettings(settings, refusal);
    if (!statement) return refusal;
    if (!openConnection()) return ExportOutcome::ConnectionFailed;
    EarlyEnd earlyEnd(connection_, host_);

    platform::OdbcQuery query(connection_);
    openEventQuery(query, request, *statement, settings.lastId);
    host_.setConvertEnabled(false);
    earlyEnd.convertDisabled();
    state_.cancelRequested = false;
    host_.setRecordsLabel("Records to process = " + std::to_string(query.rowCount()));

    ClockFile clockFile(settings.clockFilePath);
    platform::EmptiedFile errorFile(environment_.programFolder + settings::kErrorFileName);
    const RowsExported rows = exportRows(query, clockFile, settings);
    if (rows.cancelled) {
        // Lines appended so far stay; "Last ID" keeps its value, so the next run asks
        // again for these events.
        clockFile.abandon();
        return ExportOutcome::Cancelled;
    }
    // Written and synced to disk before "Last ID" moves: a crash between the two repeats
    // clockings at the next run, and never loses one.
    clockFile.close();
    errorFile.close();
    earlyEnd.dismiss();
    finish(request, settings, rows);
    return ExportOutcome::Completed;
}

ExportRunSettings ExportRun::readSettings() {
    ExportRunSettings settings = readExportRunSettings(environment_.settingsPath, environment_.programFolder);
    state_.delaySeconds = settings.delaySeconds;
    return settings;
}

// The readers go into the process-wide table, and every value that would enter the
// statement is checked before anything is opened.
std::optional<EventQuerySettings> ExportRun::checkSettings(const ExportRunSettings& settings, ExportOutcome& refusal) {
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
    const auto& columns = query.columns();
    std::string scratch;
    for (; !query.eof(); query.next()) {
        host_.processEvents();
        if (state_.cancelRequested) {
            if (host_.askYesNo("Cancel Export ?")) {
                rows.cancelled = true;
                return rows;
            }
            state_.cancelRequested = false;
        }
        const std::size_t row = query.currentRow();
        EventRow event;
        event.employee = columns[employeeColumn].textView(row, scratch);
        event.dateTime = static_cast<std::uint32_t>(columns[timeColumn].integer(row));
        event.readerIdn = columns[readerColumn].integer(row);
        event.tnaEvent = columns[tnaColumn].integer(row);
        if (AppendClockLine(clockFile.buffer(), event, state_.readers, settings.cardPrefix)) clockFile.endLine();
        host_.setProgressPosition(rows.rowCount);
        ++rows.rowCount;
        // The last row's log number counts whether or not the row gave a line.
        rows.lastLogId = static_cast<std::uint32_t>(columns[logColumn].integer(row));
    }
    return rows;
}

void ExportRun::finish(const ExportRequest& request, const ExportRunSettings& settings, const RowsExported& rows) {
    host_.setProgressPosition(rows.rowCount);
    host_.showCloseButton();
    connection_.close();
    host_.setConvertEnabled(true);
    if (request.kind == ExportKind::NewClockings) {
        writeLastId(environment_.settingsPath, rows.lastLogId.value_or(settings.lastId));
    }
    if (rows.rowCount > 0 && state_.punchLoader.run) startPunchLoader(settings.clockFilePath);
    endAsTheRunModeAsks(rows.rowCount);
}

// Started without a shell: the path as stored, then its arguments.
void ExportRun::startPunchLoader(const std::string& clockFilePath) {
    std::vector<std::string> arguments{clockFilePath, "AUTO"};
    if (state_.punchLoader.minimized) arguments.emplace_back("MINIMIZED");
    platform::startProgram(state_.punchLoader.path, arguments);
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
