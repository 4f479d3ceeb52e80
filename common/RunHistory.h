#pragma once
// The run history: one line per run, appended beside the settings file
// ("Clockferry.INI.history") by every run of the windows and the commands alike, so that an
// administrator can see the last runs' outcomes without searching the system log. The file
// is kept to a bounded size: once it grows past it, only the newest entries stay.
//
//   common::appendRunRecord(common::runHistoryPathFor(settingsPath), record);
//   for (const auto& run : common::readRunHistory(path, 10)) ...
//
// Each line holds "key=value" fields separated by tabs; control characters in a value are
// written escaped, so a line never breaks or forges another. Lines that cannot be read (a
// torn write at a power cut) are passed over.
#include "common/RunMode.h"
#include "common/RunOutcome.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform {
struct LocalDateTime;
}

namespace common {

struct RunRecord {
    std::string start;    // local time, "YYYY-MM-DD hh:mm:ss"
    std::string mode;     // "AUTO", "TIMED", "by hand"
    std::string outcome;  // the outcome's name ("Completed", "Locked", ...)
    int exitStatus = 0;
    double seconds = 0;
    std::string line;  // the run line
};

// The history file of the settings file at settingsPath: its real path (links followed) with
// ".history" added.
std::string runHistoryPathFor(const std::string& settingsPath);

// Appends one entry, then keeps the file within its bound. Throws std::runtime_error naming
// the file and the system's reason when it cannot be written.
void appendRunRecord(const std::string& historyPath, const RunRecord& record);

// The last entries, oldest first (at most `last`; all when 0). A missing file has none.
std::vector<RunRecord> readRunHistory(const std::string& historyPath, std::size_t last = 0);

// Adds the entry of a run refused before it could start (no connection string, say), whose
// line the caller has logged; a history that cannot be written is reported on the log only.
void recordRefusedStart(const std::string& settingsPath, const char* program, RunMode mode, RunOutcome outcome,
                        const std::string& line);

// The entry's line as stored, and back.
std::string formatRunRecord(const RunRecord& record);
bool parseRunRecord(const std::string& text, RunRecord& record);

// "YYYY-MM-DD hh:mm:ss", as entries give their start.
std::string localTimeText(const platform::LocalDateTime& time);

// Beyond this many bytes the oldest entries go, down to about half of it.
inline constexpr std::size_t kRunHistoryBound = 256 * 1024;

}  // namespace common
