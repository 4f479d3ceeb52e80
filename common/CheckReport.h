#pragma once
// What the `check` commands find: one line per check of a site's settings, files and
// databases, in the order a run meets them, each ok, failed, skipped (an earlier failure
// makes it meaningless) or information, and the exit status the run would end with for the
// first failure. Printed as lines for a person or as one JSON object for a script; every
// detail passes the password masking on its way out.
//
//   common::CheckReport report("clockferry");
//   report.failed("Readers", text + "; set them up in the window's Reader setup", common::kExitRefusedSettings);
//   std::fputs((json ? common::checkReportJson(report) : common::checkReportText(report)).c_str(), stdout);
//   return report.exitStatus();
#include "common/MessageSink.h"

#include <string>
#include <vector>

namespace common {

enum class CheckResult { Ok, Failed, Skipped, Info };

struct CheckLine {
    std::string name;  // what was checked: "Readers", "BioStar statement"
    CheckResult result = CheckResult::Ok;
    std::string detail;  // what was found and, for a failure, what to do
    int exitStatus = 0;  // a failure's: the status a run would end with
};

class CheckReport {
public:
    explicit CheckReport(std::string program) : program_(std::move(program)) {}

    void ok(std::string name, std::string detail);
    void failed(std::string name, std::string detail, int exitStatus);
    void skipped(std::string name, std::string detail);
    void info(std::string name, std::string detail);

    const std::string& program() const { return program_; }
    const std::vector<CheckLine>& lines() const { return lines_; }
    bool passed() const;
    std::size_t failures() const;
    // 0 when every check passed, else the first failure's status.
    int exitStatus() const;

private:
    std::string program_;
    std::vector<CheckLine> lines_;
};

// "ok      Readers: 2 set up" ... and a last line "All checks passed" or "2 checks failed".
std::string checkReportText(const CheckReport& report);
// {"program": ..., "checks": [{"name": ..., "result": "ok|failed|skipped|info", "detail": ...}],
//  "passed": true|false, "exit_status": N}
std::string checkReportJson(const CheckReport& report);

// The boxes a run would show, kept instead of shown, so that a check can report the run's
// own texts.
class RecordedMessages : public MessageSink {
public:
    void showError(const std::string& text) override { errors_.push_back(text); }
    bool empty() const { return errors_.empty(); }
    // Every text in order, joined by "; ".
    std::string joined() const;
    void clear() { errors_.clear(); }

private:
    std::vector<std::string> errors_;
};

}  // namespace common
