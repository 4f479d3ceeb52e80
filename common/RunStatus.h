#pragma once
// What the `status` commands print: the run in progress (who holds the program's lock), the
// program's own figures ("Last ID" for Clockferry), and the last runs from the run history,
// as lines for a person or as one JSON object for a script.
//
//   common::RunStatus status;
//   status.facts = {{"Last ID", "last_id", "1003"}};
//   status.runInProgress = "Clockferry, process 1234";   // empty: none
//   status.lastRuns = common::readRunHistory(path, 10);
//   std::fputs((json ? common::statusJson(status) : common::statusText(status)).c_str(), stdout);
#include "common/RunHistory.h"

#include <string>
#include <vector>

namespace common {

struct StatusFact {
    std::string label;    // for a person: "Last ID"
    std::string jsonKey;  // for a script: "last_id"
    std::string value;
};

struct RunStatus {
    std::vector<StatusFact> facts;  // in order
    std::string runInProgress;      // its holder; empty when none
    std::string historyPath;
    std::vector<RunRecord> lastRuns;  // oldest first
};

std::string statusText(const RunStatus& status);
std::string statusJson(const RunStatus& status);

// A JSON string literal of text, quotes included; bytes from 128 up pass as they are.
std::string jsonString(const std::string& text);

}  // namespace common
