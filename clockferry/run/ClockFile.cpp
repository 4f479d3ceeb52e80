#include "clockferry/run/ClockFile.h"

#include "platform/StopPoint.h"

namespace clockferry {

namespace {

// Large enough that a write per line never shows, small enough to stay a few pages.
constexpr std::size_t kFlushThreshold = 256 * 1024;

}  // namespace

ClockFile::ClockFile(std::string path) : file_(std::move(path)) { buffer_.reserve(kFlushThreshold + 256); }

ClockFile::~ClockFile() { closeQuietly(); }

void ClockFile::appendLine(std::string_view line) {
    buffer_.append(line);
    endLine();
}

void ClockFile::endLine() {
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= kFlushThreshold) flush();
}

void ClockFile::flush() {
    // A write that failed part-way is not retried: what it left is unknown, and the run that
    // wrote it is undone as a whole.
    try {
        file_.write(buffer_);
    } catch (...) {
        buffer_.clear();
        throw;
    }
    buffer_.clear();
    platform::stopPoint("clock-lines-written");
}

void ClockFile::sync() {
    flush();
    file_.sync();
}

void ClockFile::close() {
    if (!file_.isOpen()) return;
    sync();
    file_.close();
}

void ClockFile::closeQuietly() noexcept {
    buffer_.clear();
    file_.closeQuietly();
}

}  // namespace clockferry
