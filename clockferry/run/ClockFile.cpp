#include "clockferry/run/ClockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace clockferry {

namespace {

constexpr std::size_t kFlushThreshold = 256 * 1024;

std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

ClockFile::ClockFile(std::string path) : path_(std::move(path)) {
    // Appending and creating in one step: an existing file is never emptied, even when it
    // cannot be opened for appending.
    do {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0 && errno == ENOENT) {
        do {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        } while (fd_ < 0 && errno == EINTR);
        created_ = fd_ >= 0;
    }
    if (fd_ < 0) fail("Cannot open file", errno);
    buffer_.reserve(kFlushThreshold + 256);
}

ClockFile::~ClockFile() { abandon(); }

void ClockFile::fail(const char* what, int error) const {
    throw std::runtime_error(std::string(what) + " \"" + path_ + "\". " + std::strerror(error));
}

void ClockFile::appendLine(std::string_view line) {
    buffer_.append(line);
    endLine();
}

void ClockFile::endLine() {
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= kFlushThreshold) flush();
}

void ClockFile::flush() {
    std::size_t written = 0;
    while (written < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            buffer_.erase(0, written);
            fail("Error writing file", error);
        }
        written += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void ClockFile::close() {
    if (fd_ < 0) return;
    flush();
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail("Error writing file", errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail("Error writing file", errno);
    if (created_) {
        // A new file's name must reach the disk too.
        int folder = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
}

void ClockFile::abandon() noexcept {
    if (fd_ < 0) return;
    try {
        flush();
    } catch (...) {
        // Lines that could not be written are lost with the run that ends here.
    }
    buffer_.clear();
    ::close(fd_);
    fd_ = -1;
}

EmptyFile::EmptyFile(const std::string& path) {
    do {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
}

EmptyFile::~EmptyFile() { close(); }

void EmptyFile::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace clockferry
