#include "platform/firebird/EmbeddedLockFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace platform {

namespace {

constexpr const char* kStandardLockFolder = "/tmp/firebird";

bool isPrivateFolder(const std::string& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

void choose() {
    if (std::getenv("FIREBIRD_LOCK")) return;
    struct stat info {};
    if (::stat(kStandardLockFolder, &info) != 0) return;  // the engine makes it as this user
    if (::access(kStandardLockFolder, R_OK | W_OK | X_OK) == 0) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder =
        (runtime && *runtime) ? std::string(runtime) + "/firebird" : "/tmp/firebird-" + std::to_string(::geteuid());
    ::mkdir(folder.c_str(), 0700);
    // Someone else's folder (or a link) in a shared place is never used.
    if (isPrivateFolder(folder)) ::setenv("FIREBIRD_LOCK", folder.c_str(), 0);
}

}  // namespace

void useReachableLockFolder() {
    static std::once_flag once;
    std::call_once(once, choose);
}

}  // namespace platform
