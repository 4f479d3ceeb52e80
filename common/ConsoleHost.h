#pragma once
// A run's host for the command-line programs: nobody sits at a window, so every box is a line
// on standard error and in the system log, worded as a window program without a display words
// it ("Error: ...", passwords masked), a question gets the answer that loses nothing (No: the
// run goes on), and the window's controls are nowhere. Each program adds the members only its
// run has.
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
        platform::logLine(program_, platform::LogLevel::Error, "Error: " + platform::maskMessagePasswords(text));
    }
    void showInformation(const std::string& text) override {
        platform::logLine(program_, platform::LogLevel::Information,
                          "Information: " + platform::maskMessagePasswords(text));
    }
    bool askYesNo(const std::string& text) override {
        platform::logLine(
            program_, platform::LogLevel::Notice,
            "Confirm: " + platform::maskMessagePasswords(text) + " (answered No: nobody is there to answer)");
        return false;
    }
    void setRecordsLabel(const std::string&) override {}
    void setProgressMaximum(std::int64_t) override {}
    void setProgressPosition(std::int64_t) override {}
    void setStartEnabled(bool) override {}
    void showCloseButton() override {}
    void processEvents() override {}
    void closeMainWindow() override {}

protected:
    const std::string& program() const { return program_; }

private:
    std::string program_;
};

}  // namespace common
