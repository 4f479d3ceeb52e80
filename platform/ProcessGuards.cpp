/*
 * Sets process-wide state at start; keepNewFilesFromOthers() also records whether a group shares
 * the settings folder, and the mode functions below answer from that flag, so they must be called
 * after it.
 */
#include "platform/ProcessGuards.h"

#include "platform/InstalledLayout.h"
#include "platform/ProgramPaths.h"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <csignal>

namespace platform {

void keepSecretsOutOfCoreFiles() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void turnFileSizeLimitIntoWriteErrors() { std::signal(SIGXFSZ, SIG_IGN); }

namespace {

bool sharedWithGroup = false;

}  // namespace

void keepNewFilesFromOthers() {
    const auto layout = installedLayoutBeside(programFolder());
    sharedWithGroup = layout && !layout->settingsFolder.empty();
    if (sharedWithGroup) {
        ::umask(S_IRWXO);
        return;
    }
    // The mask can be read only by setting it; 022 stays 022, 000 becomes 002.
    const mode_t current = ::umask(0);
    ::umask(current | S_IWOTH);
}

bool newFilesSharedWithGroup() { return sharedWithGroup; }

mode_t readableFolderMode() { return sharedWithGroup ? (S_ISGID | S_IRWXU | S_IRWXG) : 0755; }

mode_t readableFileMode() { return sharedWithGroup ? 0660 : 0644; }

}  // namespace platform
