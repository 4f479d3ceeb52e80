#include "platform/FileStatus.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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

}  // namespace platform
