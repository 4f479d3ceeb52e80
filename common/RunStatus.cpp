/*
 * Renders one RunStatus in two forms: statusText builds lines for reading, statusJson a single
 * object on one line. Both walk the facts in their given order, then the run in progress, then the
 * last runs, and return the string without printing it. The text form escapes control characters
 * in fact values and in the holder of the run; the JSON form passes each string through
 * jsonString.
 */
#include "common/RunStatus.h"

#include "platform/AsciiText.h"

#include <cstdio>

namespace common {

namespace {

// One decimal place, so 12.34 gives "12.3"; snprintf cuts a longer number at 31 characters instead
// of overrunning the buffer.
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        // A plain char may be signed: byte 0xC3 would then be negative, count as below 0x20 and be
        // escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string statusText(const RunStatus& status) {
    std::string text;
    for (const StatusFact& fact : status.facts) {
        text += fact.label + ": " + platform::escapeControlCharacters(fact.value) + "\n";
    }
    text +=
        "Run in progress: " +
        (status.runInProgress.empty() ? std::string("none") : platform::escapeControlCharacters(status.runInProgress)) +
        "\n";
    if (status.lastRuns.empty()) {
        text += "Last runs: none recorded in \"" + status.historyPath + "\"\n";
        return text;
    }
    text += "Last runs (oldest first, from \"" + status.historyPath + "\"):\n";
    for (const RunRecord& run : status.lastRuns) {
        text += "  " + run.start + "  " + run.mode + "  exit status " + std::to_string(run.exitStatus) + "  " +
                seconds(run.seconds) + " s\n    " + run.line + "\n";
    }
    return text;
}

std::string statusJson(const RunStatus& status) {
    std::string json = "{";
    // A comma can follow each fact because run_in_progress comes next in any case.
    for (const StatusFact& fact : status.facts) json += jsonString(fact.jsonKey) + ": " + jsonString(fact.value) + ", ";
    json += "\"run_in_progress\": " +
            (status.runInProgress.empty() ? std::string("null") : jsonString(status.runInProgress));
    json += ", \"history\": " + jsonString(status.historyPath) + ", \"last_runs\": [";
    // The index serves the separator: a comma goes before each record but the first, so no runs
    // give [].
    for (std::size_t i = 0; i < status.lastRuns.size(); ++i) {
        const RunRecord& run = status.lastRuns[i];
        if (i > 0) json += ", ";
        json += "{\"start\": " + jsonString(run.start) + ", \"mode\": " + jsonString(run.mode) +
                ", \"outcome\": " + jsonString(run.outcome) + ", \"exit_status\": " + std::to_string(run.exitStatus) +
                ", \"seconds\": " + seconds(run.seconds) + ", \"line\": " + jsonString(run.line) + "}";
    }
    return json + "]}\n";
}

}  // namespace common
