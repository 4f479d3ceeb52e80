#pragma once
// Files whose writes must reach the disk before the program says they are done: a file
// opened for appending (created when missing, never emptied) whose bytes are written and
// synced, and the folder entry of a new file synced with it.
//
//   platform::AppendFile file("/data/Clocks.dat");    // throws platform::FileError
//   file.write("line\r\n");
//   file.sync();                                      // the bytes and a new file's name are on disk
//   file.close();
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// The mode every file the programs make is created with, before the umask: readable by all,
// written by its owner and group (the desktop users who run the programs), never by others.
inline constexpr unsigned kNewFileMode = 0664;

// A file operation that failed; the message names the file and the system's reason, as
// "Cannot open file \"/data/Clocks.dat\". Permission denied".
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, int systemError) : std::runtime_error(message), error_(systemError) {}
    // The system's error number (errno).
    int systemError() const { return error_; }

private:
    int error_;
};

class AppendFile {
public:
    // Opens for appending, creating the file when it is missing; an existing file is never
    // emptied, even when it cannot be opened. Never waits: anything but a regular file (a
    // FIFO, a device, a socket) is refused before a byte is written. Throws FileError
    // ("Cannot open file ...", "... It is not a regular file ...").
    explicit AppendFile(std::string path);
    // Closes without syncing when close() was not reached.
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    const std::string& path() const { return path_; }
    // True when this open created the file.
    bool created() const { return created_; }
    // The file's length now, in bytes.
    std::uint64_t size() const;

    // Writes every byte or throws FileError ("Error writing file ..."); a short write on a
    // full disk is an error, never a silent loss.
    void write(std::string_view bytes);
    // Cuts the file back to length bytes (what it held before a write that must not stay).
    void truncate(std::uint64_t length);
    // Data and length to disk; for a file this open created, its folder entry too.
    void sync();
    // Closes; throws FileError when the system reports a failure.
    void close();
    // Closes, reporting nothing.
    void closeQuietly() noexcept;
    bool isOpen() const { return fd_ >= 0; }

private:
    [[noreturn]] void fail(const char* what, int error) const;
    [[noreturn]] void failNotRegular() const;

    std::string path_;
    int fd_ = -1;
    bool created_ = false;
};

// Creates a file or empties it, and keeps it open until close() or destruction; every
// failure is ignored (a file whose presence matters and whose content does not).
class EmptiedFile {
public:
    explicit EmptiedFile(const std::string& path);
    ~EmptiedFile();
    EmptiedFile(const EmptiedFile&) = delete;
    EmptiedFile& operator=(const EmptiedFile&) = delete;
    void close() noexcept;

private:
    int fd_ = -1;
};

// Cuts an existing file back to length bytes and syncs it; a file already that short, or
// missing, is left alone. Throws FileError ("Cannot write file ...") when it cannot be done.
void cutFileBack(const std::string& path, std::uint64_t length);

// Removes a file and syncs its folder; a missing file is no failure. Throws FileError.
void removeFileDurably(const std::string& path);

// Syncs the folder that holds path, so that a file created or renamed there keeps its name
// after a power cut. Failures are ignored: not every file system can sync a folder.
void syncFolderOf(const std::string& path) noexcept;

}  // namespace platform
