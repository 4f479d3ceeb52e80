#include "platform/ProcessGuards.h"

#include <sys/prctl.h>

#include <csignal>

namespace platform {

void keepSecretsOutOfCoreFiles() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void turnFileSizeLimitIntoWriteErrors() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
