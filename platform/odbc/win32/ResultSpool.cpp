#include "platform/odbc/ResultSpool.h"

#include "platform/DurableFile.h"
#include "platform/FileStatus.h"

#include "platform/odbc/OdbcError.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/win32/WideText.h"

// The same spool as on POSIX, its rows kept in the same form; only the temporary file
// differs. Windows has no file without a name: the file is opened to be deleted when its
// last handle closes (FILE_FLAG_DELETE_ON_CLOSE), which the system does however the
// process ends, and shared with nobody meanwhile. The descriptor the header keeps is the C
// runtime's for the handle; the reads and writes go to the handle itself.

namespace platform {

namespace {

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A file in the folder that goes when it is closed, or when the process ends however it
// ends; -1 with the system's error in `error` when it cannot be made.
int openNamelessFile(const std::string& folder, DWORD& error) {
    static std::atomic<unsigned> counter{0};
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
    prefix += "query-result-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = prefix + std::to_string(counter.fetch_add(1));
        HANDLE file = CreateFileW(wideFromCodePage(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error == ERROR_FILE_EXISTS) continue;
            return -1;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
        if (fd >= 0) return fd;
        CloseHandle(file);
        error = ERROR_TOO_MANY_OPEN_FILES;
        return -1;
    }
    return -1;
}

}  // namespace

ResultSpool::~ResultSpool() {
    if (file_ >= 0) _close(file_);
}

void ResultSpool::fileFailure(const char* action, int error) const {
    std::string text;
    if (std::strcmp(action, "create") == 0) {
        text = "Cannot create a temporary file for the query's result in the folder \"" + folder_ + "\": ";
    } else if (std::strcmp(action, "write") == 0) {
        text = "The query's result does not fit in the temporary folder \"" + folder_ + "\": ";
    } else {
        text = "Cannot read back the query's result from its temporary file in \"" + folder_ + "\": ";
    }
    throw FileError(text + systemErrorText(static_cast<unsigned long>(error)), error);
}

void ResultSpool::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handleOf(file_), data, chunk, &written, nullptr))
            fileFailure("write", static_cast<int>(GetLastError()));
        if (written == 0) fileFailure("write", ERROR_DISK_FULL);
        data += written;
        size -= written;
    }
}

void ResultSpool::flushToFile() {
    if (file_ < 0) {
        folder_ = platform::temporaryFolder();
        DWORD error = ERROR_FILE_EXISTS;
        file_ = openNamelessFile(folder_, error);
        if (file_ < 0) fileFailure("create", static_cast<int>(error));
    }
    writeAll(buffer_.get(), size_);
    size_ = 0;
}

void ResultSpool::rewind() {
    rowsRead_ = 0;
    readAt_ = 0;
    if (file_ >= 0) {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(handleOf(file_), start, nullptr, FILE_BEGIN))
            fileFailure("read", static_cast<int>(GetLastError()));
        size_ = 0;
    }
}

bool ResultSpool::fill(std::size_t bytes) {
    if (size_ - readAt_ >= bytes) return true;
    if (file_ < 0) return false;
    // Keep the unread tail, then read on behind it.
    const std::size_t unread = size_ - readAt_;
    if (unread > 0 && readAt_ > 0) std::memmove(buffer_.get(), buffer_.get() + readAt_, unread);
    size_ = unread;
    readAt_ = 0;
    reserve(bytes > size_ ? bytes - size_ : 0);
    while (size_ < bytes) {
        const std::size_t room = capacity_ - size_;
        DWORD got = 0;
        if (!ReadFile(handleOf(file_), buffer_.get() + size_, room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room),
                      &got, nullptr))
            fileFailure("read", static_cast<int>(GetLastError()));
        if (got == 0) return false;
        size_ += got;
    }
    return true;
}

}  // namespace platform
