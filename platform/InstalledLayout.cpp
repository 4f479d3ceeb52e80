/*
 * Finds out where an installation keeps its settings and whether this account can use them.
 * installedLayoutBeside reads the INI file next to the programs, and the other two public
 * functions build on its result, reading it afresh on each call. A missing file and an empty
 * Settings value lead to the same outcome: the program's own folder is used and no refusal is
 * given.
 */
#include "platform/InstalledLayout.h"

#include "platform/IniFile.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Empty text stays empty, since callers take it to mean "not named"; adding a slash would turn it
// into the root folder.
std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::optional<InstalledLayout> installedLayoutBeside(const std::string& programFolder) {
    // The name is appended as is, so programFolder must already end with its separator.
    const std::string file = programFolder + kInstalledLayoutFileName;
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const IniFile ini(file);
    return InstalledLayout{.file = file,
                           .settingsFolder = withSeparator(ini.readString("Folders", "Settings", "")),
                           .registryRoot = ini.readString("Folders", "Registry", "")};
}

std::string settingsFolderFor(const std::string& programFolder) {
    const auto layout = installedLayoutBeside(programFolder);
    return layout && !layout->settingsFolder.empty() ? layout->settingsFolder : programFolder;
}

namespace {

std::string groupNameOf(gid_t group) {
    const struct group* entry = ::getgrgid(group);
    return entry ? entry->gr_name : std::to_string(group);
}

std::string accountName() {
    const struct passwd* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : std::to_string(::geteuid());
}

}  // namespace

std::optional<std::string> sharedSettingsRefusal(const std::string& programFolder) {
    const auto layout = installedLayoutBeside(programFolder);
    if (!layout || layout->settingsFolder.empty()) return std::nullopt;
    const std::string& folder = layout->settingsFolder;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return "The settings folder " + folder + " named in " + layout->file +
               " is missing: reinstall the package, or make the folder.";
    }
    // On a folder, X_OK is the right to reach the files inside it, so reading and writing alone
    // would not be enough.
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) == 0) return std::nullopt;
    const std::string group = groupNameOf(status.st_gid);
    return "Only members of the group \"" + group + "\" may use the settings in " + folder +
           ". Ask an administrator to " + "add you (adduser " + accountName() + " " + group + "), then log in again.";
}

}  // namespace platform
