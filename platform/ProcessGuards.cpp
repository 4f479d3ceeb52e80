#include "platform/ProcessGuards.h"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <csignal>

namespace platform {

void keepSecretsOutOfCoreFiles() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void turnFileSizeLimitIntoWriteErrors() { std::signal(SIGXFSZ, SIG_IGN); }

void keepNewFilesFromOthers() {
    const mode_t current = ::umask(0);
    ::umask(current | S_IWOTH);
}

}  // namespace platform
