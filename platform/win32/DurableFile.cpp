#include "platform/DurableFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/win32/WideText.h"

// The same files on Windows' own calls. The descriptor the header keeps is the C runtime's
// for a Windows handle (_open_osfhandle), so that the class stays as it is; every call here
// goes to the handle. FileError's number is Windows' error code (GetLastError).
//
// Every file is opened with all sharing rights: the Punch Loader, a backup or a virus
// scanner may read, rename or remove the clock file while a run has it open, as they may
// on POSIX.

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The C runtime's descriptor for a handle, which it then owns; -1 (the handle closed) when
// it has no room for one.
int descriptorFor(HANDLE handle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

HANDLE openForWriting(const std::string& path, DWORD disposition) {
    return CreateFileW(wideFromCodePage(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A device (NUL, CON, a serial port) or a pipe opens like a file: only a file on a disk is one.
bool isRegularFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string reasonFor(DWORD error) { return systemErrorText(error); }

}  // namespace

AppendFile::AppendFile(std::string path) : path_(std::move(path)) {
    // Opening and creating are two steps, so that an existing file is never emptied or
    // replaced, even when it cannot be opened.
    HANDLE handle = openForWriting(path_, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        handle = openForWriting(path_, CREATE_NEW);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            handle = openForWriting(path_, OPEN_EXISTING);
        else
            created_ = handle != INVALID_HANDLE_VALUE;
    }
    if (handle == INVALID_HANDLE_VALUE) fail("Cannot open file", GetLastError());
    if (!isRegularFile(handle)) {
        CloseHandle(handle);
        failNotRegular();
    }
    fd_ = descriptorFor(handle);
    if (fd_ < 0) fail("Cannot open file", ERROR_TOO_MANY_OPEN_FILES);
}

void AppendFile::failNotRegular() const {
    throw FileError("Cannot open file \"" + path_ + "\". It is not a regular file (a device or a pipe).",
                    ERROR_INVALID_FUNCTION);
}

AppendFile::~AppendFile() { closeQuietly(); }

void AppendFile::fail(const char* what, int error) const {
    throw FileError(std::string(what) + " \"" + path_ + "\". " + reasonFor(static_cast<DWORD>(error)), error);
}

std::uint64_t AppendFile::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(fd_), &size)) fail("Cannot read file", static_cast<int>(GetLastError()));
    return static_cast<std::uint64_t>(size.QuadPart);
}

void AppendFile::write(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t left = bytes.size() - written;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        // Both offsets all ones: at the file's end as it is at that moment, whoever else
        // wrote there, as O_APPEND does.
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        DWORD done = 0;
        if (!WriteFile(handleOf(fd_), bytes.data() + written, chunk, &done, &atEnd))
            fail("Error writing file", static_cast<int>(GetLastError()));
        if (done == 0) fail("Error writing file", ERROR_DISK_FULL);
        written += done;
    }
}

void AppendFile::truncate(std::uint64_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFileInformationByHandle(handleOf(fd_), FileEndOfFileInfo, &end, sizeof end))
        fail("Error writing file", static_cast<int>(GetLastError()));
}

void AppendFile::sync() {
    // NTFS journals a new file's name with its own metadata: there is no folder to sync.
    if (!FlushFileBuffers(handleOf(fd_))) fail("Error writing file", static_cast<int>(GetLastError()));
}

void AppendFile::close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (_close(fd) != 0) fail("Error writing file", ERROR_WRITE_FAULT);
}

void AppendFile::closeQuietly() noexcept {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
}

EmptiedFile::EmptiedFile(const std::string& path) {
    // Emptied in place (TRUNCATE_EXISTING keeps the file and its attributes); made when missing.
    HANDLE handle = openForWriting(path, TRUNCATE_EXISTING);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
        handle = openForWriting(path, CREATE_NEW);
    if (handle != INVALID_HANDLE_VALUE) fd_ = descriptorFor(handle);
}

EmptiedFile::~EmptiedFile() { close(); }

void EmptiedFile::close() noexcept {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
}

void cutFileBack(const std::string& path, std::uint64_t length) {
    HANDLE handle = openForWriting(path, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        throw FileError("Cannot write file \"" + path + "\". " + reasonFor(error), static_cast<int>(error));
    }
    if (!isRegularFile(handle)) {
        CloseHandle(handle);
        throw FileError("Cannot write file \"" + path + "\". It is not a regular file.", ERROR_INVALID_FUNCTION);
    }
    DWORD error = ERROR_SUCCESS;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        error = GetLastError();
    } else if (static_cast<std::uint64_t>(size.QuadPart) > length) {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
        if (!SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) || !FlushFileBuffers(handle))
            error = GetLastError();
    }
    CloseHandle(handle);
    if (error != ERROR_SUCCESS)
        throw FileError("Cannot write file \"" + path + "\". " + reasonFor(error), static_cast<int>(error));
}

void removeFileDurably(const std::string& path) {
    if (DeleteFileW(wideFromCodePage(path).c_str())) return;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    throw FileError("Cannot remove file \"" + path + "\". " + reasonFor(error), static_cast<int>(error));
}

// A folder cannot be flushed on Windows without rights an ordinary account lacks, and NTFS
// journals the names in it: nothing to do.
void syncFolderOf(const std::string&) noexcept {}

}  // namespace platform
