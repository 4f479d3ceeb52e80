#include "platform/FileLock.h"

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

// Lock files may sit in a folder everyone can write to, such as the temporary folder: a
// link planted there in the lock file's name must not make the holder's name overwrite
// the file it points to, so a link is refused.
int openLockFile(const std::string& path) {
    int fd;
    do {
        // The umask decides who else may write it: the group, in an installation whose
        // settings folder a group shares, so that any member's run can name itself in it.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    // A lock file another account made may be read-only for this one: a lock needs no more.
    if (fd < 0 && errno == EACCES) {
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    return fd;
}

std::string readHolder(int fd) {
    char text[256];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
    // Whoever wrote the file chose its bytes: it is shown escaped, never as it stands.
    return holder.empty() ? std::string("another process") : escapeControlCharacters(holder);
}

void writeHolder(int fd, const std::string& programName) {
    const std::string text = programName + ", process " + std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0) return;
    // Only a name for another process's message: a failure here changes nothing.
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

namespace {

// The system's table of locks (/proc/locks) lists each flock() lock with the device and the
// inode of its file: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
bool lockListed(dev_t device, ino_t inode) {
    std::string text;
    try {
        if (!readWholeFile("/proc/locks", text)) return false;
    } catch (const std::runtime_error&) {
        return false;  // a system without the table: no holder can be named
    }
    // The table gives the device as "major:minor" in hexadecimal and the inode in decimal.
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, " %02x:%02x:%lu ", major(device), minor(device),
                  static_cast<unsigned long>(inode));
    return text.find(wanted) != std::string::npos;
}

}  // namespace

std::optional<std::string> FileLock::currentHolder(const std::string& lockPath) {
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> holder;
    if (::fstat(fd, &status) == 0 && lockListed(status.st_dev, status.st_ino)) holder = readHolder(fd);
    ::close(fd);
    return holder;
}

FileLock FileLock::tryAcquire(const std::string& lockPath, const std::string& programName) {
    FileLock lock;
    const int fd = openLockFile(lockPath);
    if (fd < 0) {
        lock.failed_ = true;
        lock.holder_ = "cannot open the lock file \"" + lockPath + "\": " + std::strerror(errno);
        return lock;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            lock.holder_ = readHolder(fd);
        } else {
            lock.failed_ = true;
            lock.holder_ = "cannot lock the file \"" + lockPath + "\": " + std::strerror(error);
        }
        ::close(fd);
        return lock;
    }
    writeHolder(fd, programName);
    lock.fd_ = fd;
    return lock;
}

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_), holder_(std::move(other.holder_)), failed_(other.failed_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        holder_ = std::move(other.holder_);
        failed_ = other.failed_;
        other.fd_ = -1;
    }
    return *this;
}

void FileLock::release() noexcept {
    if (fd_ < 0) return;
    // The holder's name goes with the lock; closing releases the lock itself.
    if (::ftruncate(fd_, 0) != 0) {}
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
