/*
 * Carries a run from its start to its recorded end. RunFrame::run turns away a nested call, passes
 * the work to runGuarded, which turns exceptions into outcomes, and then builds the run line from
 * the outcome and the time taken, logs it for unattended modes and adds it to the history.
 * outcomeName and exitStatusFor turn an outcome into the name and the status that the history
 * entry stores.
 */
#include "common/RunFrame.h"

#include "common/RunHistory.h"
#include "platform/DurableFile.h"
#include "platform/IniFile.h"
#include "platform/LocalTime.h"
#include "platform/SystemLog.h"
#include "platform/Termination.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/odbc/OdbcError.h"

#include <chrono>
#include <new>

namespace common {

namespace {

// Sets a flag for as long as it lives.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    // Runs also when an exception leaves the scope, so a throwing describe cannot leave running_
    // set and every later run refused.
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

}  // namespace

const char* outcomeName(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Completed: return "Completed";
        case RunOutcome::ValuesRefused: return "ValuesRefused";
        case RunOutcome::Refused: return "Refused";
        case RunOutcome::Locked: return "Locked";
        case RunOutcome::NoReaders: return "NoReaders";
        case RunOutcome::BadSettings: return "BadSettings";
        case RunOutcome::NotWritable: return "NotWritable";
        case RunOutcome::BioStarUnreachable: return "BioStarUnreachable";
        case RunOutcome::BioStarFailed: return "BioStarFailed";
        case RunOutcome::AttendanceUnreachable: return "AttendanceUnreachable";
        case RunOutcome::AttendanceFailed: return "AttendanceFailed";
        case RunOutcome::Cancelled: return "Cancelled";
        case RunOutcome::Interrupted: return "Interrupted";
        case RunOutcome::PunchLoaderFailed: return "PunchLoaderFailed";
        case RunOutcome::Failed: return "Failed";
    }
    return "Failed";
}

int exitStatusFor(RunOutcome outcome) {
    const int signal = platform::terminationSignal();
    switch (outcome) {
        case RunOutcome::Completed:
        case RunOutcome::Refused: return kExitCompleted;
        case RunOutcome::Locked: return kExitLocked;
        case RunOutcome::ValuesRefused: return kExitValuesRefused;
        case RunOutcome::NoReaders:
        case RunOutcome::BadSettings: return kExitRefusedSettings;
        case RunOutcome::NotWritable: return kExitFileNotWritable;
        case RunOutcome::BioStarUnreachable:
        case RunOutcome::BioStarFailed: return kExitBioStarFailed;
        case RunOutcome::AttendanceUnreachable:
        case RunOutcome::AttendanceFailed: return kExitAttendanceFailed;
        // Interrupted without a recorded signal has no number to add to 128, so it counts as a
        // plain failure; SIGTERM, 15, gives 143.
        case RunOutcome::Interrupted: return signal > 0 ? exitStatusForSignal(signal) : kExitFailed;
        case RunOutcome::Cancelled:
        case RunOutcome::PunchLoaderFailed:
        case RunOutcome::Failed: return kExitFailed;
    }
    return kExitFailed;
}

// cancelRequested and boxes are kept as references, so both must outlive the frame.
RunFrame::RunFrame(std::string program, bool& cancelRequested, MessageSink& boxes, std::string notWrittenSuffix)
    : program_(std::move(program)),
      cancelRequested_(cancelRequested),
      boxes_(boxes),
      notWrittenSuffix_(std::move(notWrittenSuffix)) {}

RunOutcome RunFrame::run(RunMode mode, const Work& work, const Describe& describe) {
    // The run lets the window handle its events; a tick or a click that would start another
    // run meanwhile finds this one going on and is refused.
    if (running_) return RunOutcome::Refused;
    // Set only after the check above, and before the work can pump events. A refused call returns
    // before the cancel flag is touched, so it cannot wipe out a cancel meant for the run going
    // on.
    const Raised running(running_);
    // A cancel pressed before this run, or left by an earlier one, is not this run's.
    cancelRequested_ = false;
    const std::string startedAt = localTimeText(platform::localNow());
    // The wall clock gives the start for the history, the steady clock the length, so a clock
    // change during the run does not distort the seconds.
    const auto start = std::chrono::steady_clock::now();
    const RunOutcome outcome = runGuarded(work);
    cancelRequested_ = false;
    lastSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Called outside runGuarded: what describe throws goes to run's caller, and neither the log
    // nor the history gets a line.
    lastLine_ = describe(outcome, lastSeconds_);
    if (mode == RunMode::Auto || mode == RunMode::Timed) {
        // Completed alone is logged as information; ValuesRefused or Cancelled goes out as an
        // error.
        platform::logLine(
            program_, outcome == RunOutcome::Completed ? platform::LogLevel::Information : platform::LogLevel::Error,
            lastLine_);
    }
    if (!historyPath_.empty()) {
        try {
            appendRunRecord(historyPath_, {startedAt, runModeWord(mode), outcomeName(outcome), exitStatusFor(outcome),
                                           lastSeconds_, lastLine_});
        } catch (const std::exception& e) {
            // The history only reports; the run's own outcome stands.
            platform::logLine(program_, platform::LogLevel::Notice, e.what());
        }
    }
    return outcome;
}

// Handlers are tried in order, so std::exception stays last; ahead of std::bad_alloc it would take
// that too. Outcomes such as Locked or Cancelled come from work's own return value and pass
// through without a box.
RunOutcome RunFrame::runGuarded(const Work& work) {
    try {
        return work();
    } catch (const platform::Interrupted&) {
        // A request to end the program, seen where the run could stop safely.
        return RunOutcome::Interrupted;
    } catch (const platform::OdbcError& e) {
        boxes_.showError(e.what());
        return RunOutcome::BioStarFailed;
    } catch (const platform::FirebirdError& e) {
        boxes_.showError(e.what());
        return RunOutcome::AttendanceFailed;
    } catch (const platform::FileError& e) {
        boxes_.showError(e.what() + notWrittenSuffix_);
        return RunOutcome::NotWritable;
    } catch (const platform::IniWriteError& e) {
        boxes_.showError(e.what() + notWrittenSuffix_);
        return RunOutcome::NotWritable;
    } catch (const std::bad_alloc&) {
        boxes_.showError("Out of memory.");
        return RunOutcome::Failed;
    } catch (const std::exception& e) {
        boxes_.showError(e.what());
        return RunOutcome::Failed;
    }
}

}  // namespace common
