#include "clockferry/run/ExportRun.h"

#include "clockferry/run/ClockFile.h"
#include "clockferry/run/ClockLine.h"
#include "clockferry/run/ExportSettings.h"
#include "clockferry/run/RunMode.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"

#include <limits>
#include <vector>

namespace clockferry {

namespace {

// "Last ID" is an unsigned 32-bit log number; a value written signed reads back as its
// unsigned equivalent, and a value outside 32 bits reads as the default.
std::uint32_t lastIdFromSetting(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(settings::kDefaultLastId);
    }
    return static_cast<std::uint32_t>(value);
}

std::int64_t delayFromSetting(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return settings::kDefaultDelaySeconds;
    }
    return value;
}

int columnOf(const platform::OdbcQuery& query, const char* name) {
    int index = query.columnIndex(name);
    if (index < 0) throw platform::OdbcError(std::string("Field '") + name + "' not found");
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

ExportRun::ExportRun(ExportEnvironment environment, ClockferryState& state, platform::OdbcConnection& connection,
                     ExportHost& host)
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
    using namespace settings;
    const std::string& folder = environment_.programFolder;

    // 1. Settings, read and written back in this order so that the file holds each key.
    platform::IniFile ini(environment_.settingsPath);
    const std::vector<std::string> readerLines = ini.readSectionLines(kReadersSection);
    const std::string cardPrefix = ini.readString(kInterfaceSection, kCardPrefixKey, kDefaultCardPrefix);
    const std::string dataFileName = ini.readString(kDataFileSection, kFileNameKey, defaultDataFileName(folder));
    std::uint32_t lastId = lastIdFromSetting(ini.readInteger(kDataFileSection, kLastIdKey, kDefaultLastId));
    const std::string clockFilePath = ini.readString(kOutputFileSection, kPathKey, defaultClockFilePath(folder));
    state_.delaySeconds = delayFromSetting(ini.readInteger(kAutoDownloadSection, kDelayKey, kDefaultDelaySeconds));
    ini.writeString(kOutputFileSection, kPathKey, clockFilePath);
    ini.writeString(kDataFileSection, kFileNameKey, dataFileName);
    ini.writeInteger(kDataFileSection, kLastIdKey, lastId);
    ini.writeInteger(kAutoDownloadSection, kDelayKey, state_.delaySeconds);
    const std::string eventCodes = ini.readString(kEventCodesSection, kEventsToProcessKey, kDefaultEventsToProcess);
    const std::string employeeColumn =
        ini.readString(kSystemSection, kEmployeeNumberFieldNameKey, kDefaultEmployeeNumberFieldName);
    ini.writeString(kSystemSection, kEmployeeNumberFieldNameKey, employeeColumn);

    // 2. Readers.
    std::string readerList;
    std::vector<std::string> readerNumbers;
    bool readerTableFull = false;
    for (const auto& line : readerLines) {
        const std::size_t equals = line.find('=');
        std::string number = line.substr(0, equals);
        std::string direction = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        readerList += number + ",";
        if (!state_.readers.AddReader(number, direction)) readerTableFull = true;
        readerNumbers.push_back(std::move(number));
    }
    if (!readerList.empty()) readerList.pop_back();

    // 3. No reader.
    if (readerList.empty()) {
        host_.showError("You have to setup at least one reader");
        host_.runReaderSetup();
        return ExportOutcome::NoReaders;
    }
    // Settings that cannot enter the statement in its form are refused before any query.
    if (auto refusal = EventQueryRefusal(eventCodes, readerNumbers, employeeColumn)) {
        host_.showError(*refusal);
        return ExportOutcome::BadSettings;
    }
    if (readerTableFull) {
        host_.showError(std::string("The section \"") + kReadersSection + "\" holds more than " +
                        std::to_string(ReaderTable::kCapacity) + " readers; at most " +
                        std::to_string(ReaderTable::kCapacity) + " can be set up.");
        return ExportOutcome::BadSettings;
    }

    // 4. Connection.
    connection_.close();
    try {
        connection_.open();
    } catch (const platform::OdbcError& e) {
        host_.showError(std::string("Error opening database [") + e.what() + "]");
        return ExportOutcome::ConnectionFailed;
    }
    EarlyEnd earlyEnd(connection_, host_);

    // 5. Range; computed for both kinds, used by the date range only.
    const std::int32_t rangeStart = DateTimeToBioStarTime(DateToDateTime(request.from));
    const std::int32_t rangeEnd = DateTimeToBioStarTime(DateToDateTime(request.to));

    // 6. Query; the whole result is fetched here, so the row count is known.
    platform::OdbcQuery query(connection_);
    for (const auto& line : EventQueryLines(request.kind, employeeColumn, eventCodes, readerList)) query.addLine(line);
    if (request.kind == ExportKind::NewClockings) {
        query.setParameter(kLastIdParameter, lastId);
    } else {
        query.setParameter(kFromDateParameter, rangeStart);
        query.setParameter(kToDateParameter, rangeEnd);
    }
    query.open();
    const auto rowCount = static_cast<std::int64_t>(query.rowCount());

    // 7.
    host_.setConvertEnabled(false);
    earlyEnd.convertDisabled();
    state_.cancelRequested = false;
    host_.setRecordsLabel("Records to process = " + std::to_string(rowCount));

    // 8. and 9. The clock file, appended; the error file, created empty (failures ignored).
    ClockFile clockFile(clockFilePath);
    EmptyFile errorFile(folder + kErrorFileName);

    // 10.
    query.first();
    host_.setProgressMaximum(rowCount);
    std::int64_t rowCounter = 0;
    const int logColumn = columnOf(query, "nEventLogIdn");
    const int timeColumn = columnOf(query, "nDateTime");
    const int readerColumn = columnOf(query, "nReaderIdn");
    const int tnaColumn = columnOf(query, "nTNAEvent");
    const int employeeField = columnOf(query, employeeColumn.c_str());
    std::int64_t lastRowLogId = 0;

    // 11. Rows.
    for (; !query.eof(); query.next()) {
        host_.processEvents();
        if (state_.cancelRequested) {
            if (host_.askYesNo("Cancel Export ?")) {
                // Lines appended so far stay; "Last ID" keeps its value, so the next run
                // asks again for these events.
                clockFile.abandon();
                errorFile.close();
                return ExportOutcome::Cancelled;
            }
            state_.cancelRequested = false;
        }
        EventRow event;
        event.employee = query.textView(employeeField);
        event.dateTime = static_cast<std::uint32_t>(query.integer(timeColumn));
        event.readerIdn = query.integer(readerColumn);
        event.tnaEvent = query.integer(tnaColumn);
        if (AppendClockLine(clockFile.buffer(), event, state_.readers, cardPrefix)) clockFile.endLine();
        host_.setProgressPosition(rowCounter);
        ++rowCounter;
        lastRowLogId = query.integer(logColumn);
    }

    // 12. The last row's log number, whether or not it gave a line.
    if (rowCount > 0) lastId = static_cast<std::uint32_t>(lastRowLogId);
    // 13.
    host_.setProgressPosition(rowCount);
    // 14. Written and synced to disk before "Last ID" moves: a crash between the two
    // repeats clockings at the next run, and never loses one.
    clockFile.close();
    errorFile.close();
    // 15.
    host_.showCloseButton();
    // 16.
    earlyEnd.dismiss();
    connection_.close();
    host_.setConvertEnabled(true);
    // 17.
    if (request.kind == ExportKind::NewClockings) ini.writeInteger(kDataFileSection, kLastIdKey, lastId);

    // 18. Punchloader, started without a shell: the path as stored, then its arguments.
    if (rowCounter > 0 && state_.runPunchLoader) {
        std::vector<std::string> arguments{clockFilePath, "AUTO"};
        if (state_.runPunchLoaderMinimized) arguments.emplace_back("MINIMIZED");
        platform::startProgram(state_.punchLoaderPath, arguments);
    }

    // 19. Run mode.
    switch (RunModeFromArgument(environment_.firstArgument)) {
        case RunMode::Interactive:
            host_.showInformation("************ Finished ************\rExported : " + std::to_string(rowCounter));
            break;
        case RunMode::Auto: host_.closeMainWindow(); break;
        case RunMode::Timed: host_.startCountdown(state_.delaySeconds); break;
        case RunMode::Quiet: break;
    }
    return ExportOutcome::Completed;
}

}  // namespace clockferry
