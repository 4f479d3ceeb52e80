#include "platform/InstalledLayout.h"

#include "platform/IniFile.h"
#include "platform/win32/WideText.h"

#include <windows.h>

namespace platform {

namespace {

// The separator the folder is written with already ("C:/Clockferry" stays with slashes).
std::string withSeparator(std::string folder) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
    const bool slashes = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    folder += slashes ? '/' : '\\';
    return folder;
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(wideFromCodePage(path).c_str()); }

}  // namespace

std::optional<InstalledLayout> installedLayoutBeside(const std::string& programFolder) {
    const std::string file = programFolder + kInstalledLayoutFileName;
    const DWORD attributes = attributesOf(file);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    const IniFile ini(file);
    return InstalledLayout{.file = file,
                           .settingsFolder = withSeparator(ini.readString("Folders", "Settings", "")),
                           .registryRoot = ini.readString("Folders", "Registry", "")};
}

std::string settingsFolderFor(const std::string& programFolder) {
    const auto layout = installedLayoutBeside(programFolder);
    return layout && !layout->settingsFolder.empty() ? layout->settingsFolder : programFolder;
}

// Windows has no group that a settings folder is shared with by its mode bits: who may use
// the folder is its access list's business, set when it is installed, and a user it leaves
// out is told so by the first write that fails. Only a folder that is not there at all is
// refused here, with the same words as elsewhere.
std::optional<std::string> sharedSettingsRefusal(const std::string& programFolder) {
    const auto layout = installedLayoutBeside(programFolder);
    if (!layout || layout->settingsFolder.empty()) return std::nullopt;
    const std::string& folder = layout->settingsFolder;
    const DWORD attributes = attributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return "The settings folder " + folder + " named in " + layout->file +
               " is missing: reinstall the programs, or make the folder.";
    }
    return std::nullopt;
}

}  // namespace platform
