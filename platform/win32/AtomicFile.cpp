#include "platform/AtomicFile.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "platform/DurableFile.h"
#include "platform/win32/WideText.h"

// The same replacement as on POSIX: the new content goes to a file of its own beside the
// old one, reaches the disk, and then takes the old one's name in one step
// (MoveFileExW with MOVEFILE_WRITE_THROUGH, which returns only once the rename is on disk).
// What differs: a replaced file takes its folder's inherited permissions, as every file
// made there does (Windows has no mode bits to copy), and the file's own read-only
// attribute plays the part of a file its owner made read-only.

namespace platform {

namespace {

[[noreturn]] void failWrite(const std::string& path, DWORD error) {
    throw FileError("Cannot write file \"" + path + "\": " + systemErrorText(error), static_cast<int>(error));
}

std::size_t nameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? 0 : separator + 1;
}

// ".Settings.INI.tmp-<process>-": what this process's temporary files for path start with.
std::string temporaryPrefix(const std::string& path) {
    const std::size_t start = nameStart(path);
    return path.substr(0, start) + "." + path.substr(start) + ".tmp-";
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    bool close() {
        if (!valid()) return true;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

// A new file beside the target whose name nobody else uses (a name left by a crashed process
// with the same id is passed over).
HANDLE openTemporary(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = temporaryPrefix(path) + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix + std::to_string(counter.fetch_add(1));
        HANDLE handle = CreateFileW(wideFromCodePage(tempPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE handle, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr)) return false;
        data += written;
        left -= written;
    }
    return true;
}

// Windows keeps an open file's name until its last handle closes, so another program that
// has the old file open (another of these programs reading the settings, a virus scanner,
// an editor) holds the rename off for a moment: it is tried again for up to two seconds.
bool replaceWithRetries(const std::wstring& from, const std::wstring& to) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == 80) return false;
        Sleep(25);
        SetLastError(error);
    }
}

bool processIsAlive(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but another account's
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view content) {
    const std::wstring widePath = wideFromCodePage(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw FileError("Cannot write file \"" + path + "\": a folder stands there", ERROR_ACCESS_DENIED);
        // The rename below would replace a read-only file as readily as any other; it must
        // refuse to change, as it would when written in place.
        if (attributes & FILE_ATTRIBUTE_READONLY) failWrite(path, ERROR_ACCESS_DENIED);
    }

    std::string tempPath;
    Handle temporary(openTemporary(path, tempPath));
    if (!temporary.valid()) failWrite(path, GetLastError());
    const std::wstring wideTemp = wideFromCodePage(tempPath);
    auto abandon = [&](DWORD error) {
        temporary.close();
        DeleteFileW(wideTemp.c_str());
        failWrite(path, error);
    };

    if (!writeAll(temporary.get(), content)) abandon(GetLastError());
    if (!FlushFileBuffers(temporary.get())) abandon(GetLastError());
    if (!temporary.close()) abandon(GetLastError());
    if (!replaceWithRetries(wideTemp, widePath)) abandon(GetLastError());
}

void removeStaleTemporaries(const std::string& path) noexcept {
    try {
        const std::string prefix = temporaryPrefix(path);
        const std::string folder = path.substr(0, nameStart(path));
        const std::size_t namePrefixLength = prefix.size() - folder.size();
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(wideFromCodePage(prefix + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            const std::string name = codePageFromWide(found.cFileName);
            if (name.size() <= namePrefixLength) continue;
            // The writer's process id follows the prefix: a living writer keeps its file.
            const unsigned long writer = std::strtoul(name.c_str() + namePrefixLength, nullptr, 10);
            if (writer != 0 && processIsAlive(static_cast<DWORD>(writer))) continue;
            DeleteFileW(wideFromCodePage(folder + name).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    } catch (...) {
        // Nothing but memory can fail above; a leftover stays for the next start.
    }
}

bool readWholeFile(const std::string& path, std::string& content) {
    content.clear();
    // Every sharing right: another program replacing or appending to the file meanwhile
    // must not fail because this one is reading it.
    Handle file(CreateFileW(wideFromCodePage(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        throw std::runtime_error("Cannot read file \"" + path + "\": " + systemErrorText(error));
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) content.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = GetLastError();
            content.clear();
            throw std::runtime_error("Cannot read file \"" + path + "\": " + systemErrorText(error));
        }
        if (got == 0) break;
        content.append(buffer, got);
    }
    return true;
}

}  // namespace platform
