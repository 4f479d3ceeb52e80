#pragma once
// Clockferry's settings file (the executable's path with ".INI" in place of its
// extension): every section, key and default in one place, and the named reads and writes
// that the export run, the main window and the dialogs share. Every call opens the file,
// does its part and closes it again. A write that fails throws platform::IniWriteError,
// which names the file and the reason and ends the action that wrote.
#include "common/BioStarAnswerTimeout.h"
#include "common/EmployeeNumberFields.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clockferry::settings {

// [Readers]: one line per reader, the reader number as key and its direction as value.
inline constexpr const char* kReadersSection = "Readers";

inline constexpr const char* kInterfaceSection = "Interface";
inline constexpr const char* kCardPrefixKey = "Card Prefix";
inline constexpr const char* kRunPunchLoaderKey = "Run Punch Loader";
inline constexpr const char* kRunPunchLoaderMinimizedKey = "Run Punch Loader Minimized";
inline constexpr const char* kPunchLoaderPathKey = "Punch Loader path";

inline constexpr const char* kDataFileSection = "Data File";
inline constexpr const char* kFileNameKey = "File Name";
inline constexpr const char* kLastIdKey = "Last ID";

inline constexpr const char* kOutputFileSection = "Output File";
inline constexpr const char* kPathKey = "Path";

inline constexpr const char* kAutoDownloadSection = "Auto Download";
inline constexpr const char* kDelayKey = "Delay";
inline constexpr std::int64_t kDefaultDelaySeconds = 3600;
// The system setup dialog keeps the delay within these bounds.
inline constexpr std::int64_t kMinimumDelaySeconds = 30;
inline constexpr std::int64_t kMaximumDelaySeconds = 604800;

inline constexpr const char* kEventCodesSection = "Event Codes";
inline constexpr const char* kEventsToProcessKey = "Events to process";
inline constexpr const char* kDefaultEventsToProcess = "43,44,45,46,47,48,49,55,151";

// "Employee Number Field Name" of [System]: common/EmployeeNumberFields.h.
// "Answer Timeout" of [BioStar]: common/BioStarAnswerTimeout.h.

// The empty error file each export run leaves in the program folder.
inline constexpr const char* kErrorFileName = "Error.txt";

// Defaults that lie in the program folder (given with its trailing separator).
std::string defaultPunchLoaderPath(const std::string& programFolder);  // + "Punchloader"
std::string defaultDataFileName(const std::string& stateFolder);       // + "BIOSTAR.MDF"
std::string defaultClockFilePath(const std::string& stateFolder);      // + "Clocks.dat"

}  // namespace clockferry::settings

namespace clockferry {

// One line of [Readers]: the text before its first "=" is the number, the rest the
// direction. Numbers are compared as exact text ("05" is not "5").
struct ReaderSetting {
    std::string number;
    std::string direction;
    bool operator==(const ReaderSetting&) const = default;
};

// The section's lines, in file order.
std::vector<ReaderSetting> readReaders(const std::string& settingsPath);
// Replaces the section with these readers, in order, in one atomic write: a failure leaves
// the file as it was. Entries with an empty number are left out.
void writeReaders(const std::string& settingsPath, const std::vector<ReaderSetting>& readers);
// Why number cannot be saved as a reader beside the readers numbered others, or empty when
// it can. A number is a key of the section: it cannot hold "=" or begin with "[" or ";",
// and one that the file would read back as another reader's key (the blanks around a key
// are not kept, its letter case does not count) would overwrite that reader. A number equal
// to one of others is that reader, not a clash.
std::string readerNumberProblem(const std::string& number, const std::vector<std::string>& others);

// "Run Punch Loader", "Run Punch Loader Minimized" and "Punch Loader path" of [Interface].
struct PunchLoaderSettings {
    bool run = false;
    bool minimized = false;
    std::string path;
};
PunchLoaderSettings readPunchLoaderSettings(const std::string& settingsPath, const std::string& programFolder);
// As the main window reads them when it is created: all three, then "Run Punch Loader"
// and "Punch Loader path" written straight back, so that the file always holds them.
PunchLoaderSettings loadPunchLoaderSettingsAtStart(const std::string& settingsPath, const std::string& programFolder);
void writePunchLoaderSettings(const std::string& settingsPath, const PunchLoaderSettings& punchLoader);

// "Card Prefix" of [Interface] (default empty).
std::string readCardPrefix(const std::string& settingsPath);
void writeCardPrefix(const std::string& settingsPath, const std::string& prefix);

// "Delay" of [Auto Download], in seconds (default 3600). A value beyond the 32-bit range
// reads as the default.
std::int64_t readDelay(const std::string& settingsPath);
void writeDelay(const std::string& settingsPath, std::int64_t seconds);

// "Events to process" of [Event Codes] (default "43,44,45,46,47,48,49,55,151"; present
// but empty is the empty list).
std::string readEventCodes(const std::string& settingsPath);
void writeEventCodes(const std::string& settingsPath, const std::string& codes);
// Removes the key, so that later reads give the default list.
void forgetEventCodes(const std::string& settingsPath);

// "Last ID" of [Data File]: the log number of the last event exported, an unsigned 32-bit
// number; a value stored signed (the "-1" form) reads as its unsigned equivalent. The stored
// text as a "Last ID", or nothing when it is not a whole number within 32 bits (from
// -2147483648 to 4294967295): such a value would silently repeat or skip the whole history,
// so the run refuses it rather than reading it as 0.
std::optional<std::uint32_t> lastIdFromText(const std::string& stored);
// "Last ID" as stored now (default 0), or nothing when the stored text is no "Last ID".
std::optional<std::uint32_t> readLastId(const std::string& settingsPath);
void writeLastId(const std::string& settingsPath, std::uint32_t lastId);

// What the export run reads at its start. The keys are read and written back in the order
// that leaves the file holding every key the run uses: "Path", "File Name", "Last ID",
// "Delay", "Answer Timeout" and "Employee Number Field Name" take the value read (the default when missing).
// A "Last ID" that is not a whole number within 32 bits, and an "Events to process" that is
// present but empty, refuse the run with a text naming the setting and its value; a refused
// "Last ID" is left in the file as it was (nothing is written back). The first refusal is
// kept; the values after a refused "Last ID" are read all the same.
struct ExportRunSettings {
    std::string refusal;  // empty: the settings may run
    std::vector<ReaderSetting> readers;
    std::string cardPrefix;
    std::uint32_t lastId = 0;
    std::string clockFilePath;
    std::int64_t delaySeconds = settings::kDefaultDelaySeconds;
    std::string eventCodes;
    std::string employeeColumnName;
    std::chrono::seconds answerTimeout{common::kDefaultAnswerTimeoutSeconds};
};
ExportRunSettings readExportRunSettings(const std::string& settingsPath, const std::string& stateFolder);
// The same values and refusals with nothing written back, for a look that must leave the
// file as it is (a dry run); a missing key reads as its default.
ExportRunSettings peekExportRunSettings(const std::string& settingsPath, const std::string& stateFolder);

}  // namespace clockferry
