#include "platform/BoundedLineFile.h"

#include "platform/DurableFile.h"
#include "platform/FileStatus.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace platform {

namespace {

// Closes the descriptor however the function leaves.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

struct Target {
    const std::string& path;
    const std::string& what;
};

[[noreturn]] void cannotWrite(const Target& target, int error) {
    throw std::runtime_error("Cannot write " + target.what + " \"" + target.path + "\": " + systemErrorText(error));
}

void writeAll(int fd, const std::string& text, off_t at, const Target& target) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + written, text.size() - written, at + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) cannotWrite(target, n < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(n);
    }
}

std::string readAll(int fd) {
    std::string text;
    char buffer[64 * 1024];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

// Keeps the newest lines that fit in half the bound. The tail is written over the start
// of the file before the file is cut, so that a crash in between repeats entries but loses
// none of those kept.
void trim(int fd, std::size_t bound, const Target& target) {
    const std::string text = readAll(fd);
    if (text.size() <= bound) return;
    std::size_t from = text.size() - bound / 2;
    from = text.find('\n', from);
    const std::string kept = from == std::string::npos ? std::string() : text.substr(from + 1);
    writeAll(fd, kept, 0, target);
    if (::ftruncate(fd, static_cast<off_t>(kept.size())) != 0) cannotWrite(target, errno);
}

}  // namespace

void appendBoundedLine(const std::string& path, const std::string& line, std::size_t bound, const std::string& what) {
    const Target target{path, what};
    Descriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kNewFileMode));
    if (file.get() < 0) cannotWrite(target, errno);
    // The lock orders writers. (Not O_APPEND: Linux would append the trimmed tail too.)
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno != EINTR) cannotWrite(target, errno);
    }
    std::string text = line;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) cannotWrite(target, errno);
    char last = '\n';
    if (status.st_size > 0 && ::pread(file.get(), &last, 1, status.st_size - 1) == 1 && last != '\n') {
        text.insert(text.begin(), '\n');
    }
    writeAll(file.get(), text, status.st_size, target);
    if (static_cast<std::size_t>(status.st_size) + text.size() > bound) trim(file.get(), bound, target);
}

}  // namespace platform
