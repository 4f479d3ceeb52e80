#pragma once
// The clock file, opened for appending (created when missing) and never truncated. Lines
// are buffered; close() writes them, syncs the file to disk and closes it, so that once it
// returns the lines survive a crash or a power cut.
#include "platform/DurableFile.h"

#include <string>
#include <string_view>

namespace clockferry {

class ClockFile {
public:
    // Throws platform::FileError ("Cannot open file "<path>". <reason>") when the file can
    // be neither opened for appending nor created.
    explicit ClockFile(std::string path);
    // Closes without syncing when close() was not reached (a run that ended early).
    ~ClockFile();
    ClockFile(const ClockFile&) = delete;
    ClockFile& operator=(const ClockFile&) = delete;

    // The line and CR LF; throws platform::FileError when writing fails.
    void appendLine(std::string_view line);
    // Flush, sync, close; throws platform::FileError when any of them fails.
    void close();
    // Writes what is buffered and closes, reporting nothing (for a run that ends early).
    void abandon() noexcept;

    // The buffer to append one line to directly (followed by endLine()).
    std::string& buffer() { return buffer_; }
    void endLine();

private:
    void flush();

    platform::AppendFile file_;
    std::string buffer_;
};

}  // namespace clockferry
