#pragma once
// Every section, key and default of Clockferry's settings file, in one place. The file is
// the executable's path with ".INI" in place of its extension (platform::iniPathFor).
#include <cstdint>
#include <string>

namespace clockferry::settings {

// [Readers]: one line per reader, the reader number as key and its direction as value.
inline constexpr const char* kReadersSection = "Readers";

inline constexpr const char* kInterfaceSection = "Interface";
inline constexpr const char* kCardPrefixKey = "Card Prefix";
inline constexpr const char* kDefaultCardPrefix = "";
inline constexpr const char* kRunPunchLoaderKey = "Run Punch Loader";
inline constexpr bool kDefaultRunPunchLoader = false;
inline constexpr const char* kRunPunchLoaderMinimizedKey = "Run Punch Loader Minimized";
inline constexpr bool kDefaultRunPunchLoaderMinimized = false;
inline constexpr const char* kPunchLoaderPathKey = "Punch Loader path";

inline constexpr const char* kDataFileSection = "Data File";
inline constexpr const char* kFileNameKey = "File Name";
inline constexpr const char* kLastIdKey = "Last ID";
inline constexpr std::int64_t kDefaultLastId = 0;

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

inline constexpr const char* kSystemSection = "System";
inline constexpr const char* kEmployeeNumberFieldNameKey = "Employee Number Field Name";
inline constexpr const char* kDefaultEmployeeNumberFieldName = "sFieldValue1";

// The empty error file each export run leaves in the program folder.
inline constexpr const char* kErrorFileName = "Error.txt";

// Defaults that lie in the program folder (given with its trailing separator).
std::string defaultPunchLoaderPath(const std::string& programFolder);  // + "Punchloader"
std::string defaultDataFileName(const std::string& programFolder);     // + "BIOSTAR.MDF"
std::string defaultClockFilePath(const std::string& programFolder);    // + "Clocks.dat"

}  // namespace clockferry::settings
