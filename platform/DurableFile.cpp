#include "platform/DurableFile.h"

#include "platform/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

AppendFile::AppendFile(std::string path) : path_(std::move(path)) {
    // Appending and creating are two steps, so that an existing file is never touched by
    // O_CREAT's rights or emptied, even when it cannot be opened for appending. O_NONBLOCK
    // keeps the open itself from waiting (a FIFO waits for a reader, a device for its line);
    // what was opened must then be a regular file before a byte is written.
    constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    fd_ = openRetrying(path_.c_str(), kAppend);
    if (fd_ < 0 && errno == ENOENT) {
        fd_ = openRetrying(path_.c_str(), kAppend | O_CREAT | O_EXCL, kNewFileMode);
        if (fd_ < 0 && errno == EEXIST)
            fd_ = openRetrying(path_.c_str(), kAppend);
        else
            created_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        const int error = errno;
        // A FIFO without a reader refuses a non-blocking open (ENXIO): say what it is instead.
        if (fileKind(path_) == FileKind::Other) failNotRegular();
        fail("Cannot open file", error);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        closeQuietly();
        fail("Cannot open file", error);
    }
    if (!S_ISREG(info.st_mode)) {
        closeQuietly();
        failNotRegular();
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        closeQuietly();
        fail("Cannot open file", error);
    }
}

void AppendFile::failNotRegular() const {
    throw FileError("Cannot open file \"" + path_ + "\". It is not a regular file (a FIFO, a device or a socket).",
                    EINVAL);
}

AppendFile::~AppendFile() { closeQuietly(); }

void AppendFile::fail(const char* what, int error) const {
    throw FileError(std::string(what) + " \"" + path_ + "\". " + std::strerror(error), error);
}

std::uint64_t AppendFile::size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) fail("Cannot read file", errno);
    return static_cast<std::uint64_t>(info.st_size);
}

void AppendFile::write(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Error writing file", errno);
        }
        written += static_cast<std::size_t>(n);
    }
}

void AppendFile::truncate(std::uint64_t length) {
    int result;
    do {
        result = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0) fail("Error writing file", errno);
}

void AppendFile::sync() {
    // Some file systems (and pipes) cannot sync at all; that is not a failure of the data.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail("Error writing file", errno);
    if (created_) syncFolderOf(path_);
}

void AppendFile::close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail("Error writing file", errno);
}

void AppendFile::closeQuietly() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

EmptiedFile::EmptiedFile(const std::string& path) {
    fd_ = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
}

EmptiedFile::~EmptiedFile() { close(); }

void EmptiedFile::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void cutFileBack(const std::string& path, std::uint64_t length) {
    // Never waits in the open (see AppendFile), and cuts only a regular file.
    const int fd = openRetrying(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return;
        if (fileKind(path) == FileKind::Other) {
            throw FileError("Cannot write file \"" + path + "\". It is not a regular file.", EINVAL);
        }
        throw FileError("Cannot write file \"" + path + "\". " + std::strerror(errno), errno);
    }
    struct stat info {};
    int result = ::fstat(fd, &info);
    if (result == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileError("Cannot write file \"" + path + "\". It is not a regular file.", EINVAL);
    }
    if (result == 0 && static_cast<std::uint64_t>(info.st_size) > length) {
        do {
            result = ::ftruncate(fd, static_cast<off_t>(length));
        } while (result != 0 && errno == EINTR);
        if (result == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) result = -1;
    }
    const int error = errno;
    ::close(fd);
    if (result != 0) throw FileError("Cannot write file \"" + path + "\". " + std::strerror(error), error);
}

void removeFileDurably(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return;
        throw FileError("Cannot remove file \"" + path + "\". " + std::strerror(errno), errno);
    }
    syncFolderOf(path);
}

void syncFolderOf(const std::string& path) noexcept {
    const int folder = openRetrying(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

}  // namespace platform
