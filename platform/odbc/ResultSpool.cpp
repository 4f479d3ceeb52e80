/*
 * Moves a spool's rows out to a temporary file and back through the one buffer that also holds
 * them in memory. The file is opened at the first flush, so a result that stays within the bound
 * does not touch the disk. Writing and reading share the file's single position: all rows must be
 * flushed before rewind() goes back to the start, after which fill() reads onward in larger
 * pieces. Failures of the system calls end in fileFailure(), which throws with the folder and the
 * system's reason.
 */
#include "platform/odbc/ResultSpool.h"

#include "platform/DurableFile.h"
#include "platform/FileStatus.h"

#include "platform/odbc/OdbcError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// A file in the folder that has no name from the start (or loses it at once where the file
// system cannot make nameless files), so nothing is left behind however the process ends.
int openNamelessFile(const std::string& folder) {
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three errors mean that the kernel or file system lacks nameless files, so the named
    // way is tried; with others, such as a full disk, the caller gets -1 and errno.
    if (fd >= 0 || (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL)) return fd;
#endif
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += "query-result-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // mkostemp has written the real name into pattern, so this removes the file just made while
    // the descriptor keeps it usable.
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

ResultSpool::~ResultSpool() {
    if (file_ >= 0) ::close(file_);
}

void ResultSpool::fileFailure(const char* action, int error) const {
    std::string text;
    if (std::strcmp(action, "create") == 0) {
        text = "Cannot create a temporary file for the query's result in the folder \"" + folder_ + "\": ";
    } else if (std::strcmp(action, "write") == 0) {
        text = "The query's result does not fit in the temporary folder \"" + folder_ + "\": ";
    } else {
        text = "Cannot read back the query's result from its temporary file in \"" + folder_ + "\": ";
    }
    throw FileError(text + std::strerror(error), error);
}

// A write may take only part of the data: of 100 bytes with 60 written, the loop goes on with the
// last 40. Taking nothing counts as a full disk, as the loop would otherwise not end.
void ResultSpool::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(file_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fileFailure("write", errno);
        }
        if (written == 0) fileFailure("write", ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void ResultSpool::flushToFile() {
    if (file_ < 0) {
        folder_ = platform::temporaryFolder();
        file_ = openNamelessFile(folder_);
        if (file_ < 0) fileFailure("create", errno);
    }
    writeAll(buffer_.get(), size_);
    size_ = 0;
}

void ResultSpool::rewind() {
    rowsRead_ = 0;
    readAt_ = 0;
    if (file_ >= 0) {
        if (::lseek(file_, 0, SEEK_SET) < 0) fileFailure("read", errno);
        // With a file, the buffer is only a window on it and starts empty; without one, it holds
        // the rows themselves and must keep its size.
        size_ = 0;
    }
}

bool ResultSpool::fill(std::size_t bytes) {
    if (size_ - readAt_ >= bytes) return true;
    if (file_ < 0) return false;
    // Keep the unread tail, then read on behind it.
    const std::size_t unread = size_ - readAt_;
    if (unread > 0 && readAt_ > 0) std::memmove(buffer_.get(), buffer_.get() + readAt_, unread);
    size_ = unread;
    readAt_ = 0;
    // Comes after the tail has moved to the front, because reserve() carries over only the first
    // size_ bytes. With 10 bytes unread and 30 wanted, it makes room for 20 more.
    reserve(bytes > size_ ? bytes - size_ : 0);
    while (size_ < bytes) {
        // Asks for all the free room and not just the missing bytes, so one call can bring in many
        // rows.
        const ssize_t got = ::read(file_, buffer_.get() + size_, capacity_ - size_);
        if (got < 0) {
            if (errno == EINTR) continue;
            fileFailure("read", errno);
        }
        if (got == 0) return false;
        size_ += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace platform
