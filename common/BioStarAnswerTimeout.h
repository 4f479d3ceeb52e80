#pragma once
// How long a run waits for BioStar to answer a statement or a fetch before it gives up:
// "Answer Timeout" of [BioStar], in seconds, the same key in both programs' settings files.
//
// The default is 120 seconds. A healthy server answers the programs' statements (an indexed
// range of the event log, the user list) within seconds, and a result that keeps arriving
// never counts as no answer, however large; two minutes rides out what a working site sees
// (a server paused for a backup snapshot, a database failover, lost packets resent), and
// still gives up on a frozen server long before the next scheduled run (every 15 minutes),
// which would otherwise find the export lock held and end with status 6 until the server
// came back. 0 waits as long as it takes.
#include <chrono>
#include <cstdint>
#include <string>

namespace platform {
class IniFile;
}

namespace common {

inline constexpr const char* kBioStarSection = "BioStar";
inline constexpr const char* kAnswerTimeoutKey = "Answer Timeout";
inline constexpr std::int64_t kDefaultAnswerTimeoutSeconds = 120;
// A longer wait is surely a slip of the hand (and would outlast any schedule): it reads as
// the default, as does a negative value or text that is no whole number.
inline constexpr std::int64_t kMaximumAnswerTimeoutSeconds = 86400;

// The value as stored (the default when missing or unusable).
std::chrono::seconds readAnswerTimeout(const platform::IniFile& ini);
// The same, written straight back so that the file always holds the key.
std::chrono::seconds readAndKeepAnswerTimeout(platform::IniFile& ini);

// Names the setting for a message: "\"Answer Timeout\" of [BioStar] in <settings file>".
std::string answerTimeoutSettingText(const std::string& settingsPath);

}  // namespace common
