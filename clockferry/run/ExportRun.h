#pragma once
// The export run (the Convert action): reads the settings and readers, asks
// BioStar for the wanted events, appends one clock line per event to the clock file,
// stores the last event exported, starts Punchloader when that is on, and ends as the
// run mode asks. It runs on the caller's thread and lets the window handle its events
// once per row through the host.
//
// The main window keeps one ExportRun for the life of the program:
//   clockferry::ExportRun run(environment, state, bioStarConnection, host);
//   // BitBtn1Click, Timer1Timer, Timer2Timer:
//   run.run({.kind = TabSheet1 active ? ExportKind::NewClockings : ExportKind::DateRange,
//            .from = DateTimePicker1's date, .to = DateTimePicker2's date});
//
// Exactly once: the run holds a lock on its settings file (one export at a time per program
// folder, whatever started it), repairs what an earlier run left unfinished, and writes the
// clock file and "Last ID" as one transaction (ExportJournal.h): a run that does not
// complete leaves both as they were before it, and Punchloader starts only after the commit.
//
// Refused before any query, with an error box naming the file or setting and its value:
// event codes or reader numbers that are not whole decimal numbers, an empty event code
// list, a "Last ID" that is not a whole number within 32 bits, a column name outside
// sFieldValue1..sFieldValue20, more than 1000 readers (the reader table's capacity), a
// settings file or clock file this process cannot write, and (once the row count is known)
// too little free space for the lines.
//
// Punch Loader, when it is on and the run read rows, is started after the commit and waited
// for, the host's events handled meanwhile: one that cannot be started, ends with a status
// other than 0 or is ended by a signal gets an error box naming it and the cause, and the run
// ends as PunchLoaderFailed (exit status 1), its clockings exported all the same; the run mode's
// end (the "Finished" box, an AUTO window's close, the TIMED countdown) follows as ever. A
// termination request while it runs ends the wait (Punch Loader goes on) and the run as
// Interrupted, its clockings kept.
//
// Every failure ends the run with an error box and an outcome (common/RunFrame.h); none
// leaves run() as an exception. A termination request (SIGTERM, SIGINT, SIGHUP) ends a run in
// progress at its next row as an early end, rolled back.
#include "clockferry/run/BioStarTime.h"
#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/EventQuery.h"
#include "clockferry/run/ExportHost.h"
#include "clockferry/run/ExportSettings.h"
#include "common/ProgramEnvironment.h"
#include "common/RunFrame.h"
#include "common/RunOutcome.h"
#include "platform/Launcher.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class OdbcConnection;
class OdbcQuery;
}  // namespace platform

namespace clockferry {

class ClockFile;

// The run lock's file: the settings file's path, links followed, with ".lock" added.
std::string runLockPathFor(const std::string& settingsPath);

// At program start, before anything else reads the settings: when no other process holds the
// run lock, what an interrupted run or settings write left behind is settled (the clock file
// and "Last ID" brought to a finished or an undone run, stale temporary files removed).
// Throws std::runtime_error naming the file and the reason when that cannot be done.
void settleUnfinishedExport(const std::string& settingsPath);

// The run's own texts for settings and files it refuses, shared by the run, its dry run and
// the check of a site.
// A reader list that is empty, or one line without a number: no clocking could be exported.
bool hasNoReader(const std::vector<ReaderSetting>& readers);
std::string noReaderText();         // "You have to setup at least one reader"
std::string readerTableFullText();  // more readers than the reader table holds
// "Cannot write file \"<path>\": <reason>"; the caller adds what became of the run.
std::string cannotWriteFileText(const std::string& path, const std::string& reason);

struct ExportRequest {
    ExportKind kind = ExportKind::NewClockings;  // the active tab
    CalendarDate from;                           // "From :" (date range only)
    CalendarDate to;                             // "To :" (date range only)
};

// What one run did, for the line an unattended run leaves on standard error and in the
// system log.
struct ExportReport {
    ExportKind kind = ExportKind::NewClockings;
    common::RunOutcome outcome = common::RunOutcome::Failed;
    std::int64_t rowsRead = 0;
    std::int64_t linesExported = 0;
    // Rows of readers set up without a direction, which give no line, by reader number.
    std::map<std::int64_t, std::int64_t> skippedWithoutDirection;
    std::optional<std::uint32_t> lastIdBefore;  // known once the settings were read
    std::optional<std::uint32_t> lastIdAfter;   // set when a run of new clockings stored it
    // The clock file and "Last ID" were saved: what follows (Punch Loader) cannot undo them.
    bool committed = false;
    bool punchLoaderStarted = false;
    std::optional<platform::ProgramEnd> punchLoaderEnd;  // set when Punch Loader was tried
    double seconds = 0;
};

// "Clockferry AUTO: new clockings; rows read 3; lines exported 3; Last ID 1000 -> 1003;
// Punch Loader started, exit status 0; 0.4 s; completed (exit status 0)", with "reader 2 has no direction:
// 10 clockings skipped" before the time for each reader whose rows gave no line.
std::string describeExportRun(const ExportReport& report, common::RunMode mode);

// The run line of an unattended run refused before it could start (no connection string, a
// settings file that cannot be written), logged as every run's line is, so that no
// scheduled run passes without one.
void logRefusedExport(const std::string& settingsPath, common::RunMode mode, common::RunOutcome outcome);

class ExportRun {
public:
    ExportRun(common::ProgramEnvironment environment, ClockferryState& state, platform::OdbcConnection& connection,
              ExportHost& host);

    common::RunOutcome run(const ExportRequest& request);

    // True from the start of run() until it returns; the window refuses menu actions that
    // use the connection meanwhile.
    bool isRunning() const { return frame_.isRunning(); }
    // What the last run did.
    const ExportReport& lastReport() const { return report_; }

private:
    // What the rows gave: how many were read, and the log number of the last one.
    struct RowsExported {
        std::int64_t rowCount = 0;
        std::optional<std::uint32_t> lastLogId;
        std::optional<common::RunOutcome> endedEarly;  // Cancelled or Interrupted
    };

    common::RunOutcome exportOnce(const ExportRequest& request);
    common::RunOutcome exportLocked(const ExportRequest& request);
    common::RunOutcome refuseWhileLocked(const std::string& holder);
    ExportRunSettings readSettings();
    std::optional<EventQuerySettings> checkSettings(const ExportRunSettings& settings, common::RunOutcome& refusal);
    bool checkFilesCanBeWritten(const ExportRunSettings& settings);
    bool checkFreeSpace(const ExportRunSettings& settings, std::int64_t rowCount);
    bool openConnection();
    std::optional<common::RunOutcome> openEventQuery(platform::OdbcQuery& query, const ExportRequest& request,
                                                     const EventQuerySettings& statement, std::uint32_t lastId);
    RowsExported exportRows(platform::OdbcQuery& query, ClockFile& clockFile, const ExportRunSettings& settings);
    common::RunOutcome finish(const RowsExported& rows, const ExportRunSettings& settings, ExportKind kind);
    common::RunOutcome runPunchLoader(const std::string& clockFilePath, ExportKind kind);
    void endAsTheRunModeAsks(std::int64_t rowCount);

    common::ProgramEnvironment environment_;
    ClockferryState& state_;
    platform::OdbcConnection& connection_;
    ExportHost& host_;
    common::RunFrame frame_;
    ExportReport report_;
};

}  // namespace clockferry
