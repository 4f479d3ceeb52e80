#pragma once
// What every run of either program does around its own work, in one place:
//   - one run at a time in a process: a run started while one is going on (a timer tick or
//     a click handled by the run's own event pump) is refused and touches nothing;
//   - the cancel request belongs to the run: it is cleared when a run starts and when it
//     ends, however it ends; in between the run asks its question when it finds it set and
//     clears it when the answer is No;
//   - a failure that leaves the run's work becomes an outcome with one error box: a
//     termination request ends it as Interrupted (no box), BioStar's failures as
//     BioStarFailed, the attendance database's as AttendanceFailed, a file or settings
//     write as NotWritable, anything else as Failed;
//   - the run line: an unattended run (AUTO, TIMED) leaves one line on standard error and in
//     the system log saying what it did;
//   - the run history: every run, in any mode, leaves an entry (its start, mode, outcome,
//     status, length and run line) in the history file beside the settings, when one is set.
//
//   common::RunFrame frame("Clockferry", state.cancelRequested, host, ". Nothing was exported.");
//   common::RunOutcome outcome = frame.run(environment.runMode(), [&] { return exportOnce(); },
//                                          [&](common::RunOutcome outcome, double seconds) {
//                                              return describe(outcome, seconds); });
#include "common/MessageSink.h"
#include "common/RunMode.h"
#include "common/RunOutcome.h"

#include <functional>
#include <string>

namespace common {

class RunFrame {
public:
    // program names the run line's source ("Clockferry"); notWrittenSuffix follows the box
    // of a file or settings write that failed (what such a failure leaves behind).
    RunFrame(std::string program, bool& cancelRequested, MessageSink& boxes, std::string notWrittenSuffix = {});

    using Work = std::function<RunOutcome()>;
    // The run line for an outcome and the run's length in seconds.
    using Describe = std::function<std::string(RunOutcome outcome, double seconds)>;

    RunOutcome run(RunMode mode, const Work& work, const Describe& describe);
    // The history file each run is added to (common/RunHistory.h); none when empty.
    void keepHistoryIn(std::string historyPath) { historyPath_ = std::move(historyPath); }

    bool isRunning() const { return running_; }
    // The last run's length and its run line (made for every run, logged for unattended ones).
    double lastSeconds() const { return lastSeconds_; }
    const std::string& lastLine() const { return lastLine_; }

private:
    RunOutcome runGuarded(const Work& work);

    std::string program_;
    bool& cancelRequested_;
    MessageSink& boxes_;
    std::string notWrittenSuffix_;
    std::string historyPath_;
    bool running_ = false;
    double lastSeconds_ = 0;
    std::string lastLine_;
};

}  // namespace common
