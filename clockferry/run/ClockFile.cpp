#include "clockferry/run/ClockFile.h"

namespace clockferry {

namespace {

// Large enough that a write per line never shows, small enough to stay a few pages.
constexpr std::size_t kFlushThreshold = 256 * 1024;

}  // namespace

ClockFile::ClockFile(std::string path) : file_(std::move(path)) { buffer_.reserve(kFlushThreshold + 256); }

ClockFile::~ClockFile() { abandon(); }

void ClockFile::appendLine(std::string_view line) {
    buffer_.append(line);
    endLine();
}

void ClockFile::endLine() {
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= kFlushThreshold) flush();
}

void ClockFile::flush() {
    // A write that failed part-way is not retried: what it left is unknown.
    try {
        file_.write(buffer_);
    } catch (...) {
        buffer_.clear();
        throw;
    }
    buffer_.clear();
}

void ClockFile::close() {
    if (!file_.isOpen()) return;
    flush();
    file_.sync();
    file_.close();
}

void ClockFile::abandon() noexcept {
    if (!file_.isOpen()) return;
    try {
        flush();
    } catch (...) {
        // Lines that could not be written are lost with the run that ends here.
    }
    buffer_.clear();
    file_.closeQuietly();
}

}  // namespace clockferry
