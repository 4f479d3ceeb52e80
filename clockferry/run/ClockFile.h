#pragma once
// The clock file, opened for appending (created when missing) and never truncated. Lines
// are buffered; close() writes them, syncs the file to disk and closes it, so that once it
// returns the lines survive a crash or a power cut.
#include <string>
#include <string_view>

namespace clockferry {

class ClockFile {
public:
    // Throws std::runtime_error ("Cannot open file "<path>". <reason>") when the file can
    // be neither opened for appending nor created.
    explicit ClockFile(std::string path);
    // Closes without syncing when close() was not reached (a run that ended early).
    ~ClockFile();
    ClockFile(const ClockFile&) = delete;
    ClockFile& operator=(const ClockFile&) = delete;

    // The line and CR LF; throws std::runtime_error when writing fails.
    void appendLine(std::string_view line);
    // Flush, sync, close; throws std::runtime_error when any of them fails.
    void close();
    // Writes what is buffered and closes, reporting nothing (for a run that ends early).
    void abandon() noexcept;

    // The buffer to append one line to directly (followed by endLine()).
    std::string& buffer() { return buffer_; }
    void endLine();

private:
    void flush();
    [[noreturn]] void fail(const char* what, int error) const;

    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    std::string buffer_;
};

// Creates or empties a file and keeps it open until destroyed or closed; any failure is
// ignored (the error file of a run).
class EmptyFile {
public:
    explicit EmptyFile(const std::string& path);
    ~EmptyFile();
    EmptyFile(const EmptyFile&) = delete;
    EmptyFile& operator=(const EmptyFile&) = delete;
    void close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace clockferry
