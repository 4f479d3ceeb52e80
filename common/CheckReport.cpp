/*
 * Collects check results in call order and renders them either as aligned text or as one JSON
 * object. Both renderings read the same lines and take the totals and exit status from the report
 * itself, so they agree on the outcome. Details are kept as given and are flattened and masked
 * only when printed.
 */
#include "common/CheckReport.h"

#include "common/RunStatus.h"
#include "platform/AsciiText.h"
#include "platform/odbc/ConnectionString.h"

#include <algorithm>

namespace common {

namespace {

// These words are the JSON's result values; the return after the switch serves only a value
// outside the enumeration.
const char* resultWord(CheckResult result) {
    switch (result) {
        case CheckResult::Ok: return "ok";
        case CheckResult::Failed: return "failed";
        case CheckResult::Skipped: return "skipped";
        case CheckResult::Info: return "info";
    }
    return "info";
}

// A person reads the failures first: they stand out in capitals, as the word a script
// matches stays lower case in the JSON.
const char* resultColumn(CheckResult result) {
    // Each word is padded to eight characters so that the check names line up in one column.
    switch (result) {
        case CheckResult::Ok: return "ok      ";
        case CheckResult::Failed: return "FAILED  ";
        case CheckResult::Skipped: return "skipped ";
        case CheckResult::Info: return "info    ";
    }
    return "info    ";
}

// A driver's or Firebird's message may run over several lines; a check stays on one.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            // A run of line breaks becomes a single space, and breaks at the start vanish:
            // "a\r\nb" turns into "a b", because the "\n" finds the space the "\r" left.
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

// Both renderings send details through here; a new output of details must do the same, since
// lines() holds them unmasked.
std::string shown(const std::string& detail) { return platform::maskMessagePasswords(oneLine(detail)); }

}  // namespace

void CheckReport::ok(std::string name, std::string detail) {
    lines_.push_back({std::move(name), CheckResult::Ok, std::move(detail), 0});
}

// The status should not be 0: exitStatus() hands it on as it is, and a 0 would report success
// while passed() says false.
void CheckReport::failed(std::string name, std::string detail, int exitStatus) {
    lines_.push_back({std::move(name), CheckResult::Failed, std::move(detail), exitStatus});
}

void CheckReport::skipped(std::string name, std::string detail) {
    lines_.push_back({std::move(name), CheckResult::Skipped, std::move(detail), 0});
}

void CheckReport::info(std::string name, std::string detail) {
    lines_.push_back({std::move(name), CheckResult::Info, std::move(detail), 0});
}

std::size_t CheckReport::failures() const {
    return static_cast<std::size_t>(std::count_if(
        lines_.begin(), lines_.end(), [](const CheckLine& line) { return line.result == CheckResult::Failed; }));
}

bool CheckReport::passed() const { return failures() == 0; }

int CheckReport::exitStatus() const {
    // Order decides, not severity: failures added with statuses 3 and then 2 give 3.
    for (const CheckLine& line : lines_) {
        if (line.result == CheckResult::Failed) return line.exitStatus;
    }
    return 0;
}

std::string checkReportText(const CheckReport& report) {
    std::string text;
    for (const CheckLine& line : report.lines()) {
        // Escaping covers the name and detail together and happens before the newline is added, so
        // that only the line's own ending stays a real line break.
        text +=
            resultColumn(line.result) + platform::escapeControlCharacters(line.name + ": " + shown(line.detail)) + "\n";
    }
    const std::size_t failures = report.failures();
    if (failures == 0) return text + "All checks passed\n";
    return text + std::to_string(failures) + (failures == 1 ? " check failed" : " checks failed") + " (exit status " +
           std::to_string(report.exitStatus()) + ")\n";
}

// The name and the masked detail are quoted by jsonString; the result word needs no escaping
// because it is one of four fixed words.
std::string checkReportJson(const CheckReport& report) {
    std::string json = "{\"program\": " + jsonString(report.program()) + ", \"checks\": [";
    bool first = true;
    for (const CheckLine& line : report.lines()) {
        if (!first) json += ", ";
        first = false;
        json += "{\"name\": " + jsonString(line.name) + ", \"result\": \"" + resultWord(line.result) +
                "\", \"detail\": " + jsonString(shown(line.detail)) + "}";
    }
    return json + "], \"passed\": " + (report.passed() ? "true" : "false") +
           ", \"exit_status\": " + std::to_string(report.exitStatus()) + "}\n";
}

// An empty recorder gives an empty text, and a single message comes back without a separator.
std::string RecordedMessages::joined() const {
    std::string text;
    for (const std::string& error : errors_) {
        if (!text.empty()) text += "; ";
        text += error;
    }
    return text;
}

}  // namespace common
