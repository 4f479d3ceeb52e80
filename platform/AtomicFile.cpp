#include "platform/AtomicFile.h"

#include "platform/DurableFile.h"
#include "platform/FileStatus.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

std::string reasonFor(int error) { return std::strerror(error); }

[[noreturn]] void failWrite(const std::string& path, int error) {
    throw FileError("Cannot write file \"" + path + "\": " + reasonFor(error), error);
}

// Writes to a symbolic link go to the file it points at, so that the link survives.
std::string resolveLink(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;  // a dangling link is replaced like a missing file
    std::string target(resolved);
    std::free(resolved);
    return target;
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a new file beside the target whose name nobody else uses (a name left behind by a
// crashed process with the same id is passed over). The mode is the usual
// kNewFileMode less the umask; a replaced file's bits are copied later.
int openTemporary(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    std::string folder = parentFolder(path);
    std::string prefix =
        (folder == "/" ? "/" : folder + "/") + "." + nameOf(path) + ".tmp-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix + std::to_string(counter.fetch_add(1));
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

void writeFileAtomically(const std::string& requestedPath, std::string_view content) {
    const std::string path = resolveLink(requestedPath);

    struct stat existing {};
    bool replacing = ::stat(path.c_str(), &existing) == 0;
    if (replacing) {
        if (S_ISDIR(existing.st_mode)) failWrite(requestedPath, EISDIR);
        // The rename below needs only the folder's permission; a file its owner made
        // read-only must still refuse to change, as it would when written in place.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) failWrite(requestedPath, errno);
    }

    std::string tempPath;
    int fd = openTemporary(path, tempPath);
    if (fd < 0) failWrite(requestedPath, errno);

    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        failWrite(requestedPath, error);
    };

    if (!writeAll(fd, content)) abandon(errno);
    if (replacing) {
        if (::fchmod(fd, existing.st_mode & 07777) != 0) abandon(errno);
        // Only root may give the file back to its owner; anyone else is its owner already
        // or could not have written it. A file root cannot give back stays root's: the
        // content is what matters, and it is written.
        if (geteuid() == 0 && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) errno = 0;
    }
    if (::fsync(fd) != 0) abandon(errno);
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(tempPath.c_str());
        failWrite(requestedPath, error);
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(tempPath.c_str());
        failWrite(requestedPath, error);
    }
    syncFolderOf(path);
}

void removeStaleTemporaries(const std::string& requestedPath) noexcept {
    const std::string path = resolveLink(requestedPath);
    const std::string folder = parentFolder(path);
    const std::string prefix = "." + nameOf(path) + ".tmp-";
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // The writer's process id follows the prefix: a living writer keeps its file.
        const long writer = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (writer > 0 && (::kill(static_cast<pid_t>(writer), 0) == 0 || errno == EPERM)) continue;
        ::unlinkat(::dirfd(listing), name.c_str(), 0);
    }
    ::closedir(listing);
}

bool readWholeFile(const std::string& path, std::string& content) {
    content.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        throw std::runtime_error("Cannot read file \"" + path + "\": " + reasonFor(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            content.clear();
            throw std::runtime_error("Cannot read file \"" + path + "\": " + reasonFor(error));
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

}  // namespace platform
