#include "platform/FileLock.h"

#include "platform/AsciiText.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <io.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// Windows' byte-range locks are mandatory: bytes locked by one handle cannot be read through
// another. The lock is therefore taken on one byte far past the holder's name, which any
// process may still read; no lock file ever grows that large.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;
constexpr DWORD kLockOffsetLow = 0;

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

OVERLAPPED lockPosition() {
    OVERLAPPED position{};
    position.Offset = kLockOffsetLow;
    position.OffsetHigh = kLockOffsetHigh;
    return position;
}

bool isLink(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    return !GetFileInformationByHandle(file, &information) ||
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Lock files may sit in a folder everyone can write to: a link planted in the lock file's
// name must not make the holder's name overwrite the file it points to, so the name is
// opened as it stands (FILE_FLAG_OPEN_REPARSE_POINT) and a link refused. Every access is
// shared, so that another process can open the file to read its holder or to try the lock.
HANDLE openLockFile(const std::wstring& path, DWORD access, DWORD disposition) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The file holds the holder's name on its first line ("Clockferry, process 1234") and, on
// the second, when that process started, which tells it from a later process given the
// same number.
std::string fileText(HANDLE file) {
    char text[256];
    OVERLAPPED start{};
    DWORD read = 0;
    return ReadFile(file, text, sizeof text, &read, &start) ? std::string(text, read) : std::string();
}

std::string readHolder(HANDLE file) {
    const std::string text = fileText(file);
    std::string holder = text.substr(0, text.find('\n'));
    while (!holder.empty() && holder.back() == '\0') holder.pop_back();
    // Whoever wrote the file chose its bytes: it is shown escaped, never as it stands.
    return holder.empty() ? std::string("another process") : escapeControlCharacters(holder);
}

unsigned long long startTimeOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Whether the process the file names, started when it says, still runs.
bool holderRuns(const std::string& text) {
    const std::string marker = ", process ";
    const std::size_t at = text.find(marker);
    const std::size_t lineEnd = text.find('\n');
    if (at == std::string::npos || lineEnd == std::string::npos || at > lineEnd) return false;
    char* end = nullptr;
    const unsigned long processId = std::strtoul(text.c_str() + at + marker.size(), &end, 10);
    const unsigned long long started = std::strtoull(text.c_str() + lineEnd + 1, nullptr, 10);
    if (processId == 0 || started == 0) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) return false;
    DWORD exitCode = 0;
    const bool runs =
        GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE && startTimeOf(process) == started;
    CloseHandle(process);
    return runs;
}

bool truncate(HANDLE file) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

void writeHolder(HANDLE file, const std::string& programName) {
    const std::string text = programName + ", process " + std::to_string(GetCurrentProcessId()) + "\n" +
                             std::to_string(startTimeOf(GetCurrentProcess())) + "\n";
    // Only a name for another process's message: a failure here changes nothing.
    if (!truncate(file)) return;
    OVERLAPPED start{};
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, &start);
}

std::string cannot(const char* what, const std::string& path, DWORD error) {
    return std::string("cannot ") + what + " the lock file \"" + path + "\": " + systemErrorText(error);
}

}  // namespace

// Windows lists no file locks, and a look at the lock must not take it even for a moment (a
// run starting in that moment would be refused). The holder names itself in the file while
// it holds the lock and takes its name away on release; a name left by a holder that was
// killed names a process that no longer runs.
std::optional<std::string> FileLock::currentHolder(const std::string& lockPath) {
    const HANDLE file = openLockFile(wideFromCodePage(lockPath), GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> holder;
    if (!isLink(file) && holderRuns(fileText(file))) holder = readHolder(file);
    CloseHandle(file);
    return holder;
}

FileLock FileLock::tryAcquire(const std::string& lockPath, const std::string& programName) {
    FileLock lock;
    const std::wstring path = wideFromCodePage(lockPath);
    HANDLE file = openLockFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    // A lock file another account made may be read-only for this one: a lock needs no more.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file = openLockFile(path, GENERIC_READ, OPEN_EXISTING);
    }
    if (file == INVALID_HANDLE_VALUE) {
        lock.failed_ = true;
        lock.holder_ = cannot("open", lockPath, GetLastError());
        return lock;
    }
    if (isLink(file)) {
        CloseHandle(file);
        lock.failed_ = true;
        lock.holder_ = cannot("open", lockPath, ERROR_CANT_ACCESS_FILE) + " (it is a link)";
        return lock;
    }
    OVERLAPPED position = lockPosition();
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &position)) {
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
            lock.holder_ = readHolder(file);
        } else {
            lock.failed_ = true;
            lock.holder_ = cannot("lock", lockPath, error);
        }
        CloseHandle(file);
        return lock;
    }
    writeHolder(file, programName);
    // The handle is kept as a C runtime descriptor, which is what the class holds.
    lock.fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (lock.fd_ < 0) {
        CloseHandle(file);
        lock.failed_ = true;
        lock.holder_ = cannot("keep", lockPath, ERROR_TOO_MANY_OPEN_FILES);
    }
    return lock;
}

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_), holder_(std::move(other.holder_)), failed_(other.failed_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        holder_ = std::move(other.holder_);
        failed_ = other.failed_;
        other.fd_ = -1;
    }
    return *this;
}

void FileLock::release() noexcept {
    if (fd_ < 0) return;
    const HANDLE file = handleOf(fd_);
    // The holder's name goes with the lock; closing the handle releases the lock itself.
    truncate(file);
    OVERLAPPED position = lockPosition();
    UnlockFileEx(file, 0, 1, 0, &position);
    _close(fd_);
    fd_ = -1;
}

}  // namespace platform
