#include "platform/ProgramPaths.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace platform {

std::string executablePath() {
    // The path may be longer than MAX_PATH (a long folder name with the \\?\ form): the
    // buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return codePageFromWide(path);
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

// Windows takes either separator; a folder given with forward slashes keeps them.
std::string folderOf(const std::string& filePath) {
    const auto separator = filePath.find_last_of("\\/");
    if (separator == std::string::npos) {
        // "C:Clockferry.exe" is in the drive's current folder.
        if (filePath.size() >= 2 && filePath[1] == ':') return filePath.substr(0, 2);
        return ".\\";
    }
    return filePath.substr(0, separator + 1);
}

std::string programFolder() { return folderOf(executablePath()); }

std::string iniPathFor(const std::string& exePath) {
    const auto separator = exePath.find_last_of("\\/");
    const auto dot = exePath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (separator == std::string::npos || dot > separator + 1);
    return (hasExtension ? exePath.substr(0, dot) : exePath) + ".INI";
}

const char* executableSuffix() { return ".exe"; }

}  // namespace platform
