#pragma once
#include <string>

namespace platform {

// Full path of the running executable, links resolved.
std::string executablePath();
// Folder of a file path, with its trailing separator.
std::string folderOf(const std::string& filePath);
// Folder of the running executable, with its trailing separator.
std::string programFolder();
// The settings file that belongs to an executable: its extension replaced by ".INI",
// or ".INI" appended when the name has none.
std::string iniPathFor(const std::string& exePath);
// What the system writes as "X.exe" becomes "X" + executableSuffix().
const char* executableSuffix();

}  // namespace platform
