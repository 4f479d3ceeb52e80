/*
 * Finds the running program through /proc/self/exe and derives the other paths from its text
 * alone; when the link cannot be resolved the path is empty and programFolder() gives "./".
 */
#include "platform/ProgramPaths.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string executablePath() {
    std::error_code error;
    auto path = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string folderOf(const std::string& filePath) {
    auto slash = filePath.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : filePath.substr(0, slash + 1);
}

std::string programFolder() { return folderOf(executablePath()); }

std::string iniPathFor(const std::string& exePath) {
    auto slash = exePath.find_last_of('/');
    auto dot = exePath.find_last_of('.');
    // After a slash, a leading dot starts no extension: "/a/.b" gives "/a/.b.INI", "/a/b.c" gives
    // "/a/b.INI".
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? exePath.substr(0, dot) : exePath) + ".INI";
}

const char* executableSuffix() { return ""; }

}  // namespace platform
