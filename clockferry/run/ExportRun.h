#pragma once
// The export run (the Convert action, BitBtn1Click): reads the settings and readers, asks
// BioStar for the wanted events, appends one clock line per event to the clock file,
// stores the last event exported, starts Punchloader when that is on, and ends as the
// run mode asks. It runs on the caller's thread and lets the window handle its events
// once per row through the host.
//
// The main window keeps one ExportRun for the life of the program:
//   clockferry::ExportRun run(environment, state, ADOConnection1, host);
//   // BitBtn1Click, Timer1Timer, Timer2Timer:
//   run.run({.kind = TabSheet1 active ? ExportKind::NewClockings : ExportKind::DateRange,
//            .from = DateTimePicker1's date, .to = DateTimePicker2's date});
//
// Settings it refuses before any query (an error box naming the setting and the value):
// event codes or reader numbers that are not whole decimal numbers, a column name outside
// sFieldValue1..sFieldValue20, more than 1000 readers (the reader table's capacity).
//
// Failures the run does not handle itself (a settings write, the query, the clock file,
// a write) leave run() as exceptions; the window shows their what() in its standard
// error box. Before such an exception leaves, the run has closed what it opened and
// enabled "&Convert Data" again.
#include "clockferry/run/BioStarTime.h"
#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/EventQuery.h"
#include "clockferry/run/ExportHost.h"
#include "clockferry/run/ExportSettings.h"
#include "common/ProgramEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class OdbcConnection;
class OdbcQuery;
}  // namespace platform

namespace clockferry {

class ClockFile;

struct ExportRequest {
    ExportKind kind = ExportKind::NewClockings;  // the active tab
    CalendarDate from;                           // "From :" (date range only)
    CalendarDate to;                             // "To :" (date range only)
};

// How a run ended, for callers and tests; the host has been told everything already.
enum class ExportOutcome {
    Completed,         // reached its end: Last ID stored (new clockings), run mode applied
    Refused,           // a run was already in progress; nothing happened
    NoReaders,         // no reader configured: error box and the reader setup dialog
    BadSettings,       // a settings value cannot enter the statement: error box
    ConnectionFailed,  // "Error opening database [...]"
    Cancelled,         // "Cancel Export ?" answered Yes
};

class ExportRun {
public:
    ExportRun(common::ProgramEnvironment environment, ClockferryState& state, platform::OdbcConnection& connection,
              ExportHost& host);

    ExportOutcome run(const ExportRequest& request);

    // True from the start of run() until it returns; the window refuses menu actions that
    // use the connection meanwhile.
    bool isRunning() const { return running_; }

private:
    // What the rows gave: how many were read, and the log number of the last one.
    struct RowsExported {
        std::int64_t rowCount = 0;
        std::optional<std::uint32_t> lastLogId;
        bool cancelled = false;
    };

    ExportOutcome runOnce(const ExportRequest& request);
    ExportRunSettings readSettings();
    std::optional<EventQuerySettings> checkSettings(const ExportRunSettings& settings, ExportOutcome& refusal);
    bool openConnection();
    void openEventQuery(platform::OdbcQuery& query, const ExportRequest& request, const EventQuerySettings& statement,
                        std::uint32_t lastId);
    RowsExported exportRows(platform::OdbcQuery& query, ClockFile& clockFile, const ExportRunSettings& settings);
    void finish(const ExportRequest& request, const ExportRunSettings& settings, const RowsExported& rows);
    void startPunchLoader(const std::string& clockFilePath);
    void endAsTheRunModeAsks(std::int64_t rowCount);

    common::ProgramEnvironment environment_;
    ClockferryState& state_;
    platform::OdbcConnection& connection_;
    ExportHost& host_;
    bool running_ = false;
};

}  // namespace clockferry
