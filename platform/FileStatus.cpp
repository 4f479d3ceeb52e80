#include "platform/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

FileKind fileKind(const std::string& path, int* systemError) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (systemError) *systemError = errno;
        return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unknown;
    }
    if (S_ISREG(info.st_mode)) return FileKind::File;
    if (S_ISDIR(info.st_mode)) return FileKind::Folder;
    return FileKind::Other;
}

std::optional<FileIdentity> fileIdentity(const std::string& path, int* systemError) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (systemError) *systemError = errno;
        return std::nullopt;
    }
    if (systemError) *systemError = 0;
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::uint64_t>(info.st_size)};
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::string parentFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string folderWithSeparator(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

std::optional<std::uint64_t> freeBytes(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0 && ::statvfs(parentFolder(path).c_str(), &info) != 0) return std::nullopt;
    // Root may use the blocks kept back for it; anyone else only those available to all.
    const std::uint64_t blocks = ::geteuid() == 0 ? info.f_bfree : info.f_bavail;
    return blocks * static_cast<std::uint64_t>(info.f_frsize);
}

std::optional<std::string> writeProblem(const std::string& requestedPath) {
    // A link is written through: what counts is the file it names and that file's folder.
    const std::string path = canonicalPath(requestedPath);
    int error = 0;
    const FileKind kind = fileKind(path, &error);
    if (kind == FileKind::Folder) return systemErrorText(EISDIR);
    // A FIFO would keep the writer waiting for a reader, a device takes what it is given:
    // neither keeps what is written.
    if (kind == FileKind::Other) return std::string("it is not a regular file (a FIFO, a device or a socket)");
    if (kind == FileKind::Unknown) return systemErrorText(error);
    // AT_EACCESS asks with the rights this process writes with; a read-only file system
    // refuses even root.
    if (kind != FileKind::Missing && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return systemErrorText(errno);
    const std::string folder = parentFolder(path);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return systemErrorText(errno);
    return std::nullopt;
}

namespace {

std::optional<std::string> accessProblem(const std::string& path, int mode) {
    int error = 0;
    const FileKind kind = fileKind(path, &error);
    if (kind == FileKind::Missing || kind == FileKind::Unknown) return systemErrorText(error);
    if (kind != FileKind::File) return std::string("it is not a regular file");
    // AT_EACCESS: the rights this process reads and runs with. Root may run a file only when
    // one of its execute bits is set, which the system checks for it here too.
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0) return systemErrorText(errno);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> readProblem(const std::string& path) { return accessProblem(path, R_OK); }

std::optional<std::string> runProblem(const std::string& path) { return accessProblem(path, X_OK); }

std::string systemErrorText(int error) { return std::strerror(error); }

namespace {

bool resolved(const std::string& path, std::string& result) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return false;
    result = real.get();
    return true;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here)) return path;
    return std::string(here) + "/" + path;
}

}  // namespace

std::string canonicalPath(const std::string& path) {
    std::string result;
    if (resolved(path, result)) return result;
    const std::string whole = absolute(path);
    const auto slash = whole.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : whole.substr(0, slash);
    const std::string name = whole.substr(slash + 1);
    if (!name.empty() && name != "." && name != ".." && resolved(folder, result)) {
        return result == "/" ? "/" + name : result + "/" + name;
    }
    return whole;
}

std::string temporaryFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && tmpdir[0] == '/' && fileKind(tmpdir) == FileKind::Folder) {
        std::string folder = tmpdir;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    return "/tmp";
}

}  // namespace platform
