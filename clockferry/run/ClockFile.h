#pragma once
// The clock file of one run, opened for appending (created when missing) and never emptied
// by the run itself. Lines are buffered; sync() writes them and syncs the file to disk, so
// that once it returns they survive a crash or a power cut.
#include "platform/DurableFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace clockferry {

class ClockFile {
public:
    // Throws platform::FileError ("Cannot open file "<path>". <reason>") when the file can
    // be neither opened for appending nor created.
    explicit ClockFile(std::string path);
    // Closes without writing what is still buffered.
    ~ClockFile();
    ClockFile(const ClockFile&) = delete;
    ClockFile& operator=(const ClockFile&) = delete;

    const std::string& path() const { return file_.path(); }
    bool created() const { return file_.created(); }

    // The line and CR LF; throws platform::FileError when writing fails.
    void appendLine(std::string_view line);
    // The buffer to append one line to directly (followed by endLine()).
    std::string& buffer() { return buffer_; }
    void endLine();

    // Writes what is buffered and syncs; throws platform::FileError when either fails.
    void sync();
    // The file's length on disk (what sync() has written).
    std::uint64_t length() const { return file_.size(); }
    // Closes; throws platform::FileError when the system reports a failure.
    void close();
    // Closes without writing what is buffered, reporting nothing.
    void closeQuietly() noexcept;

private:
    void flush();

    platform::AppendFile file_;
    std::string buffer_;
};

}  // namespace clockferry
