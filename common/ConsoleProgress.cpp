#include "common/ConsoleProgress.h"

#include "platform/SystemLog.h"
#include "platform/Terminal.h"
#include "platform/Termination.h"

#include <system_error>

namespace common {

// Standard error and the system log, through the one path that keeps lines and the bar apart.
class ConsoleProgress::Output : public ProgressOutput {
public:
    explicit Output(std::string program) : program_(std::move(program)) {}
    void showStatus(const std::string& text) override { platform::drawStatusLine(text); }
    void clearStatus() override { platform::clearStatusLine(); }
    void logLine(const std::string& text) override {
        platform::logLine(program_, platform::LogLevel::Information, text);
    }
    int columns() override { return platform::standardErrorColumns(); }

private:
    std::string program_;
};

ConsoleProgress::ConsoleProgress(std::string program)
    : output_(std::make_unique<Output>(std::move(program))),
      reporter_(
          *output_, platform::standardErrorIsTerminal(), [] { return ProgressReporter::Clock::now(); },
          progressLogInterval()) {}

ConsoleProgress::~ConsoleProgress() {
    waitOver();
    reporter_.finish();
}

void ConsoleProgress::waitingForBioStar() {
    waitOver();
    const std::lock_guard lock(mutex_);
    reporter_.waitingForBioStar();
    stopping_ = false;
    // Started with the termination signals held, so that the thread never takes one: a
    // request must reach the threads that act on it (the run's, and the watch that cuts a
    // blocked BioStar call short).
    const platform::TerminationSignalsHeld held;
    try {
        waitShower_ = std::thread([this] { showWait(); });
    } catch (const std::system_error&) {
        // No thread to be had: the run goes on without showing its wait.
    }
}

void ConsoleProgress::setMaximum(std::int64_t maximum) {
    waitOver();
    reporter_.setMaximum(maximum);
}

void ConsoleProgress::waitOver() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopRequested_.notify_all();
    if (waitShower_.joinable()) waitShower_.join();
}

void ConsoleProgress::showWait() {
    std::unique_lock lock(mutex_);
    while (!stopRequested_.wait_for(lock, ProgressReporter::kRedrawInterval, [this] { return stopping_; })) {
        // A run asked to end is past waiting; its last lines are its own.
        if (!platform::terminationRequested()) reporter_.tick();
    }
}

}  // namespace common
