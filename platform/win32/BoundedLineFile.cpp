#include "platform/BoundedLineFile.h"

#include "platform/FileStatus.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <stdexcept>

namespace platform {

namespace {

// Windows' byte-range locks are mandatory: a lock over the lines would keep the readers of
// the file (the status commands) out. Writers take one byte far past any content instead,
// which orders them and nobody else.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

class File {
public:
    explicit File(HANDLE handle) : handle_(handle) {}
    ~File() {
        if (valid()) CloseHandle(handle_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

struct Target {
    const std::string& path;
    const std::string& what;
};

[[noreturn]] void cannotWrite(const Target& target, DWORD error) {
    throw std::runtime_error("Cannot write " + target.what + " \"" + target.path + "\": " + systemErrorText(error));
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

void writeAll(HANDLE file, const std::string& text, std::uint64_t offset, const Target& target) {
    std::size_t written = 0;
    while (written < text.size()) {
        DWORD n = 0;
        OVERLAPPED position = at(offset + written);
        if (!WriteFile(file, text.data() + written, static_cast<DWORD>(text.size() - written), &n, &position))
            cannotWrite(target, GetLastError());
        if (n == 0) cannotWrite(target, ERROR_DISK_FULL);
        written += n;
    }
}

std::string readAll(HANDLE file) {
    std::string text;
    char buffer[64 * 1024];
    std::uint64_t offset = 0;
    for (;;) {
        DWORD n = 0;
        OVERLAPPED position = at(offset);
        if (!ReadFile(file, buffer, sizeof buffer, &n, &position) || n == 0) break;
        text.append(buffer, n);
        offset += n;
    }
    return text;
}

void cutAt(HANDLE file, std::uint64_t size, const Target& target) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) cannotWrite(target, GetLastError());
}

// Keeps the newest lines that fit in half the bound. The tail is written over the start
// of the file before the file is cut, so that a crash in between repeats entries but loses
// none of those kept.
void trim(HANDLE file, std::size_t bound, const Target& target) {
    const std::string text = readAll(file);
    if (text.size() <= bound) return;
    std::size_t from = text.size() - bound / 2;
    from = text.find('\n', from);
    const std::string kept = from == std::string::npos ? std::string() : text.substr(from + 1);
    writeAll(file, kept, 0, target);
    cutAt(file, kept.size(), target);
}

// Releases the writers' lock however the function leaves (closing the handle would too,
// but only once Windows gets round to it).
class WritersLock {
public:
    WritersLock(HANDLE file, const Target& target) : file_(file) {
        OVERLAPPED position = at(static_cast<std::uint64_t>(kLockOffsetHigh) << 32);
        if (!LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &position)) cannotWrite(target, GetLastError());
    }
    ~WritersLock() {
        OVERLAPPED position = at(static_cast<std::uint64_t>(kLockOffsetHigh) << 32);
        UnlockFileEx(file_, 0, 1, 0, &position);
    }
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;

private:
    HANDLE file_;
};

}  // namespace

void appendBoundedLine(const std::string& path, const std::string& line, std::size_t bound, const std::string& what) {
    const Target target{path, what};
    // Never through a link: the name is opened as it stands and a link refused. Shared for
    // every access, so that readers and the other writers open it meanwhile.
    const File file(CreateFileW(wideFromCodePage(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) cannotWrite(target, GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) cannotWrite(target, GetLastError());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) cannotWrite(target, ERROR_CANT_ACCESS_FILE);
    const WritersLock lock(file.get(), target);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) cannotWrite(target, GetLastError());
    const auto length = static_cast<std::uint64_t>(size.QuadPart);
    std::string text = line;
    char last = '\n';
    DWORD read = 0;
    OVERLAPPED lastByte = at(length - 1);
    if (length > 0 && ReadFile(file.get(), &last, 1, &read, &lastByte) && read == 1 && last != '\n') {
        text.insert(text.begin(), '\n');
    }
    writeAll(file.get(), text, length, target);
    if (length + text.size() > bound) trim(file.get(), bound, target);
}

}  // namespace platform
