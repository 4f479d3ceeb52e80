#pragma once
// A run's host for the command-line programs: nobody sits at a window, so every box is a line
// on standard error and in the system log, worded as a window program without a display words
// it ("Error: ...", passwords masked), a question gets the answer that loses nothing (No: the
// run goes on), and the window's controls are nowhere. Each program adds the members only its
// run has. The run's progress is a bar on a terminal and a line now and then in the log
// otherwise (common/ConsoleProgress.h).
#include "common/ConsoleProgress.h"
#include "platform/SystemLog.h"
#include "platform/odbc/ConnectionString.h"

#include <cstdint>
#include <string>

namespace common {

template <class Host>
class ConsoleHost : public Host {
public:
    explicit ConsoleHost(std::string program) : program_(std::move(program)) {}

    void showError(const std::string& text) override {
        progress_.waitOver();
        platform::logLine(program_, platform::LogLevel::Error, "Error: " + platform::maskMessagePasswords(text));
    }
    void showInformation(const std::string& text) override {
        progress_.waitOver();
        platform::logLine(program_, platform::LogLevel::Information,
                          "Information: " + platform::maskMessagePasswords(text));
    }
    bool askYesNo(const std::string& text) override {
        progress_.waitOver();
        platform::logLine(
            program_, platform::LogLevel::Notice,
            "Confirm: " + platform::maskMessagePasswords(text) + " (answered No: nobody is there to answer)");
        return false;
    }
    // The bar says how many rows there are; the label is the answer's first sign.
    void setRecordsLabel(const std::string&) override { progress_.waitOver(); }
    void setProgressMaximum(std::int64_t maximum) override { progress_.setMaximum(maximum); }
    void setProgressPosition(std::int64_t position) override { progress_.setPosition(position); }
    void awaitingBioStarAnswer() override { progress_.waitingForBioStar(); }
    void setStartEnabled(bool) override {}
    void showCloseButton() override {}
    void processEvents() override {}
    void closeMainWindow() override {}

protected:
    const std::string& program() const { return program_; }

private:
    std::string program_;
    ConsoleProgress progress_{program_};
};

}  // namespace common
