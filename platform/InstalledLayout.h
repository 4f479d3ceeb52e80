#pragma once
// A packaged installation keeps the programs in a folder nobody writes to, and their
// settings, state and registry folder in one shared folder elsewhere. A file named
// "Folders.INI" beside the programs says where:
//
//   [Folders]
//   Settings=/var/lib/clockferry
//   Registry=/var/lib/clockferry/hklm
//
// Without that file (a build folder, a copy of the programs in a folder of their own)
// everything stays beside the programs and the registry folder is the built-in default.
#include <optional>
#include <string>

namespace platform {

inline constexpr const char* kInstalledLayoutFileName = "Folders.INI";

struct InstalledLayout {
    std::string file;            // the Folders.INI that was read
    std::string settingsFolder;  // with its trailing separator; empty when not named
    std::string registryRoot;    // empty when not named
};

// The layout named beside programFolder, if a Folders.INI is there.
std::optional<InstalledLayout> installedLayoutBeside(const std::string& programFolder);

// Where a program in programFolder keeps its settings and state: the installation's
// settings folder, or programFolder itself. Ends with its separator.
std::string settingsFolderFor(const std::string& programFolder);

}  // namespace platform

namespace platform {

// Why this account may not use the settings folder an installation shares with a group, in
// words that name the group and what to do; nothing when it may (or nothing is shared).
std::optional<std::string> sharedSettingsRefusal(const std::string& programFolder);

}  // namespace platform
