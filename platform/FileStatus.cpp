#include "platform/FileStatus.h"

#include <sys/stat.h>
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
