#pragma once
// How often a command-line run shows its progress, and where: on a terminal the bar is
// redrawn at most every tenth of a second, however often the run moves on (an export moves
// on at every row); elsewhere (a service, a pipe, a file) one line goes to the log every ten
// seconds, and a run shorter than that logs none. The wait for BioStar's answer before the
// first row is shown the same way. The clock and the output come in, so that the pacing is
// tried without a terminal and without waiting.
//
//   common::ProgressReporter reporter(output, onTerminal, [] { return std::chrono::steady_clock::now(); });
//   reporter.waitingForBioStar();   ... reporter.tick() from a timer while the answer is awaited
//   reporter.setMaximum(rows);      ... reporter.setPosition(row) at every row
//   reporter.finish();
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace common {

// Where the progress goes: the terminal's line redrawn in place, or the log.
class ProgressOutput {
public:
    virtual ~ProgressOutput() = default;
    // The terminal's line, replaced by text.
    virtual void showStatus(const std::string& text) = 0;
    // The terminal's line taken away, so that the next line starts clean.
    virtual void clearStatus() = 0;
    // One line in the log.
    virtual void logLine(const std::string& text) = 0;
    // The terminal's width in characters.
    virtual int columns() = 0;
};

class ProgressReporter {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr std::chrono::milliseconds kRedrawInterval{100};
    static constexpr std::chrono::seconds kLogInterval{10};
    // A wait shorter than this is not worth a spinner.
    static constexpr std::chrono::seconds kWaitShownAfter{1};

    // logInterval: the time between two log lines (kLogInterval unless a test shortens it).
    ProgressReporter(ProgressOutput& output, bool onTerminal, Now now,
                     std::chrono::milliseconds logInterval = kLogInterval);

    // The statement has gone to BioStar; its answer, with the number of rows, is awaited.
    void waitingForBioStar();
    // Shows the wait when it is due; nothing once the rows have begun.
    void tick();
    // The answer is there: this many rows are to be done (0: not known).
    void setMaximum(std::int64_t maximum);
    // Called at every row: costs a look at the clock unless something is due.
    void setPosition(std::int64_t position) {
        position_ = position;
        if (phase_ == Phase::Rows) {
            const Clock::time_point now = now_();
            if (now >= nextDue_) showRows(now);
        }
    }
    // The run is over: the terminal's line is cleared.
    void finish();

private:
    enum class Phase { Idle, Waiting, Rows, Finished };

    void showRows(Clock::time_point now);
    void showWaiting(Clock::time_point now);
    void advance(Clock::time_point now);

    ProgressOutput& output_;
    bool onTerminal_;
    Now now_;
    std::chrono::milliseconds interval_;
    Phase phase_ = Phase::Idle;
    Clock::time_point phaseStart_;
    Clock::time_point nextDue_;
    std::int64_t maximum_ = 0;
    std::int64_t position_ = 0;
};

// The time between two log lines: kLogInterval, or the whole seconds that
// CLOCKFERRY_PROGRESS_INTERVAL names (for the process tests, which cannot wait ten seconds
// a line).
std::chrono::milliseconds progressLogInterval();

}  // namespace common
