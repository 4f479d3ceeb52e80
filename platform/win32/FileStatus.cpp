#include "platform/FileStatus.h"

#include "platform/win32/WideText.h"

#include <windows.h>

#include <cstdlib>

// The system's error numbers here are Windows' own (GetLastError), and systemErrorText
// words them: every caller passes on what fileKind or fileIdentity gave it.
namespace platform {

namespace {

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_PATHNAME;
}

// Opened to look only (no read or write access, so that no other process's sharing refuses
// it), links followed, a folder too.
HANDLE openToLook(const std::wstring& path) {
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

struct Looked {
    bool found = false;
    DWORD error = ERROR_SUCCESS;
    BY_HANDLE_FILE_INFORMATION information{};
    bool device = false;  // a console, a pipe, a printer port
};

Looked lookAt(const std::string& path) {
    Looked looked;
    const Handle file(openToLook(wideFromCodePage(path)));
    if (!file.valid()) {
        looked.error = GetLastError();
        return looked;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        looked.found = true;
        looked.device = true;
        return looked;
    }
    if (!GetFileInformationByHandle(file.get(), &looked.information)) {
        looked.error = GetLastError();
        return looked;
    }
    looked.found = true;
    return looked;
}

bool isFolder(const Looked& looked) {
    return !looked.device && (looked.information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t sizeOf(const Looked& looked) {
    return (static_cast<std::uint64_t>(looked.information.nFileSizeHigh) << 32) | looked.information.nFileSizeLow;
}

std::optional<std::string> openProblem(const std::string& path, DWORD access, DWORD flags = 0) {
    const Handle file(CreateFileW(wideFromCodePage(path).c_str(), access,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                                  nullptr));
    if (!file.valid()) return systemErrorText(GetLastError());
    return std::nullopt;
}

std::wstring fullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

// The path the system ends at for what stands at path, links resolved; false when nothing
// is there. Drops the "\\?\" that the system puts in front.
bool finalPath(const std::wstring& path, std::wstring& result) {
    const Handle file(openToLook(path));
    if (!file.valid()) return false;
    const DWORD size = GetFinalPathNameByHandleW(file.get(), nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return false;
    std::wstring final(size, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), final.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= size) return false;
    final.resize(length);
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
        final = final.substr(4);
    }
    result = final;
    return true;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

FileKind fileKind(const std::string& path, int* systemError) {
    const Looked looked = lookAt(path);
    if (!looked.found) {
        if (systemError) *systemError = static_cast<int>(looked.error);
        return isMissing(looked.error) ? FileKind::Missing : FileKind::Unknown;
    }
    if (looked.device) return FileKind::Other;
    return isFolder(looked) ? FileKind::Folder : FileKind::File;
}

// The volume's serial number and the file's index on it: Windows' device and inode.
std::optional<FileIdentity> fileIdentity(const std::string& path, int* systemError) {
    const Looked looked = lookAt(path);
    if (!looked.found) {
        if (systemError) *systemError = static_cast<int>(looked.error);
        return std::nullopt;
    }
    if (systemError) *systemError = 0;
    if (looked.device || isFolder(looked)) return std::nullopt;
    const auto& information = looked.information;
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
                        sizeOf(looked)};
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    const Looked looked = lookAt(path);
    if (!looked.found || looked.device) return std::nullopt;
    return sizeOf(looked);
}

std::string parentFolder(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return ".";
    // The root keeps its separator: "\", or "C:\".
    if (separator == 0) return path.substr(0, 1);
    if (separator == 2 && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, separator);
}

std::string folderWithSeparator(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

std::optional<std::uint64_t> freeBytes(const std::string& path) {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(wideFromCodePage(path).c_str(), &available, nullptr, nullptr) &&
        !GetDiskFreeSpaceExW(wideFromCodePage(parentFolder(path)).c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    // What this user may still write, quotas counted.
    return available.QuadPart;
}

std::optional<std::string> writeProblem(const std::string& requestedPath) {
    // A link is written through: what counts is the file it names and that file's folder.
    const std::string path = canonicalPath(requestedPath);
    int error = 0;
    const FileKind kind = fileKind(path, &error);
    if (kind == FileKind::Folder) return std::string("it is a folder");
    if (kind == FileKind::Other) return std::string("it is not a regular file (a device or a pipe)");
    if (kind == FileKind::Unknown) return systemErrorText(error);
    // Opened for writing and closed again: nothing is written or cut. Windows asks the file's
    // access list, its read-only attribute and whether another program holds it unshared.
    if (kind == FileKind::File) {
        // The attribute refuses every account, an administrator's too, whom the access list
        // would let open the file.
        const DWORD attributes = GetFileAttributesW(wideFromCodePage(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return systemErrorText(static_cast<unsigned long>(ERROR_ACCESS_DENIED));
        if (auto problem = openProblem(path, GENERIC_WRITE)) return problem;
    }
    // Whether a file may be made in the folder (a new one, or the one that replaces it).
    return openProblem(parentFolder(path), FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
}

namespace {

// Windows starts a .bat or .cmd file through the command interpreter, which platform/Launcher
// refuses to do; every other file is offered to the system, which tells whether it runs it.
bool isCommandScript(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < path.find_last_of("\\/") + 1) return false;
    const std::string extension = path.substr(dot);
    return _stricmp(extension.c_str(), ".bat") == 0 || _stricmp(extension.c_str(), ".cmd") == 0;
}

// Every program Windows starts begins with "MZ"; what does not is refused by CreateProcessW.
bool startsAsAProgram(const std::string& path) {
    const Handle file(CreateFileW(wideFromCodePage(path).c_str(), FILE_READ_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    char start[2] = {};
    DWORD read = 0;
    return file.valid() && ReadFile(file.get(), start, sizeof start, &read, nullptr) && read == 2 && start[0] == 'M' &&
           start[1] == 'Z';
}

std::optional<std::string> accessProblem(const std::string& path, DWORD access) {
    int error = 0;
    const FileKind kind = fileKind(path, &error);
    if (kind == FileKind::Missing || kind == FileKind::Unknown) return systemErrorText(error);
    if (kind != FileKind::File) return std::string("it is not a regular file");
    return openProblem(path, access);
}

}  // namespace

std::optional<std::string> readProblem(const std::string& path) { return accessProblem(path, GENERIC_READ); }

std::optional<std::string> runProblem(const std::string& path) {
    if (auto problem = accessProblem(path, FILE_EXECUTE | FILE_READ_DATA)) return problem;
    if (isCommandScript(path)) return std::string("a batch file (.bat, .cmd) is not started");
    if (!startsAsAProgram(path)) return std::string("it is not a program Windows runs");
    return std::nullopt;
}

std::string systemErrorText(int error) { return systemErrorText(static_cast<unsigned long>(error)); }

std::string canonicalPath(const std::string& path) {
    const std::wstring whole = fullPath(wideFromCodePage(path));
    std::wstring result;
    if (finalPath(whole, result)) return codePageFromWide(result);
    const std::size_t separator = whole.find_last_of(L"\\/");
    if (separator != std::wstring::npos) {
        const std::wstring folder = whole.substr(0, separator + 1);
        const std::wstring name = whole.substr(separator + 1);
        if (!name.empty() && name != L"." && name != L".." && finalPath(folder, result)) {
            if (!isSeparator(result.back())) result += L'\\';
            return codePageFromWide(result + name);
        }
    }
    return codePageFromWide(whole);
}

// Windows' own choice (TMP, then TEMP, then the user's profile), not the POSIX TMPDIR.
std::string temporaryFolder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1) return ".";
    std::wstring folder(buffer, length);
    // "C:\" keeps its separator, as "/" does elsewhere.
    while (folder.size() > 3 && isSeparator(folder.back())) folder.pop_back();
    return codePageFromWide(folder);
}

}  // namespace platform
