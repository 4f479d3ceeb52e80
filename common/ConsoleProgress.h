#pragma once
// The progress of a command-line run (common::ConsoleHost): the bar on standard error when
// it is a terminal, the log's lines otherwise (common/ProgressReporter.h), and while BioStar's
// answer is awaited, a thread of its own that shows the wait: the run's thread is inside the
// BioStar driver then and calls nothing.
#include "common/ProgressReporter.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace common {

class ConsoleProgress {
public:
    // program names the log lines' sender ("Clockferry").
    explicit ConsoleProgress(std::string program);
    // Clears the bar: a run that ended however it ended leaves a clean line.
    ~ConsoleProgress();
    ConsoleProgress(const ConsoleProgress&) = delete;
    ConsoleProgress& operator=(const ConsoleProgress&) = delete;

    void waitingForBioStar();
    void setMaximum(std::int64_t maximum);
    // Once per row: no lock, no thread is showing the wait by then.
    void setPosition(std::int64_t position) { reporter_.setPosition(position); }
    // The answer is there, or the run has something else to say: the thread that showed the
    // wait ends.
    void waitOver();

private:
    class Output;

    void showWait();

    std::unique_ptr<Output> output_;
    ProgressReporter reporter_;
    std::mutex mutex_;  // the reporter while the wait's thread runs
    std::condition_variable stopRequested_;
    bool stopping_ = false;
    std::thread waitShower_;
};

}  // namespace common
