/*
 * Stores runs as text lines and reads them back. appendRunRecord turns a record into one line with
 * formatRunRecord and adds it to the history file; readRunHistory splits the file at newlines,
 * gives each piece to parseRunRecord and keeps those that parse. Values are escaped on writing but
 * not unescaped on reading, so a record read back shows the escapes.
 */
#include "common/RunHistory.h"

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedLineFile.h"
#include "platform/FileStatus.h"
#include "platform/LocalTime.h"
#include "platform/SystemLog.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace common {

namespace {

// Tab and newline are the separators, so a value must be escaped before it joins the line; an
// equals sign needs nothing, as parsing splits at the first one.
std::string field(const char* key, const std::string& value) {
    return std::string(key) + "=" + platform::escapeControlCharacters(value);
}

}  // namespace

std::string runHistoryPathFor(const std::string& settingsPath) {
    return platform::canonicalPath(settingsPath) + ".history";
}

std::string formatRunRecord(const RunRecord& record) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", record.seconds);
    return field("start", record.start) + "\t" + field("mode", record.mode) + "\t" + field("outcome", record.outcome) +
           "\t" + field("status", std::to_string(record.exitStatus)) + "\t" + field("seconds", seconds) + "\t" +
           field("line", record.line);
}

// Fields are found by key, so their order is free, unknown keys are skipped and a repeated key
// takes its last value. Start and status are required; the others keep their defaults when absent.
// The result is built aside, so record is unchanged on false.
bool parseRunRecord(const std::string& text, RunRecord& record) {
    RunRecord parsed;
    bool haveStart = false, haveStatus = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\t', at);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(at, end - at);
        const std::size_t equals = piece.find('=');
        if (equals != std::string::npos) {
            const std::string key = piece.substr(0, equals);
            const std::string value = piece.substr(equals + 1);
            if (key == "start") {
                parsed.start = value;
                haveStart = true;
            } else if (key == "mode") {
                parsed.mode = value;
            } else if (key == "outcome") {
                parsed.outcome = value;
            } else if (key == "status") {
                // An empty or non-numeric status leaves haveStatus false and the line is rejected;
                // unreadable seconds just become 0.
                haveStatus =
                    std::from_chars(value.data(), value.data() + value.size(), parsed.exitStatus).ec == std::errc();
            } else if (key == "seconds") {
                parsed.seconds = std::strtod(value.c_str(), nullptr);
            } else if (key == "line") {
                parsed.line = value;
            }
        }
        // Steps past the tab; after the last piece end is text.size(), so at goes beyond it and
        // the loop ends.
        at = end + 1;
    }
    if (!haveStart || !haveStatus) return false;
    record = std::move(parsed);
    return true;
}

void appendRunRecord(const std::string& historyPath, const RunRecord& record) {
    platform::appendBoundedLine(historyPath, formatRunRecord(record) + "\n", kRunHistoryBound, "the run history");
}

std::string localTimeText(const platform::LocalDateTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

void recordRefusedStart(const std::string& settingsPath, const char* program, RunMode mode, RunOutcome outcome,
                        const std::string& line) {
    try {
        appendRunRecord(runHistoryPathFor(settingsPath), {localTimeText(platform::localNow()), runModeWord(mode),
                                                          outcomeName(outcome), exitStatusFor(outcome), 0.0, line});
    } catch (const std::exception& e) {
        platform::logLine(program, platform::LogLevel::Notice, e.what());
    }
}

std::vector<RunRecord> readRunHistory(const std::string& historyPath, std::size_t last) {
    std::vector<RunRecord> records;
    std::string text;
    try {
        // A history this account may not read shows no runs, as a missing one does.
        if (!platform::readWholeFile(historyPath, text)) return records;
    } catch (const std::exception&) {
        return records;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        RunRecord record;
        if (parseRunRecord(text.substr(at, end - at), record)) records.push_back(std::move(record));
        at = end + 1;
    }
    // The file is in order of appending, so the surplus is at the front: with 12 records and last
    // 10, the first 2 go.
    if (last > 0 && records.size() > last) records.erase(records.begin(), records.end() - static_cast<long>(last));
    return records;
}

}  // namespace common
