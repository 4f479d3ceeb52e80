#include "platform/ProcessGuards.h"

#include <windows.h>

namespace platform {

// A crash shows no dialog and asks Windows Error Reporting for nothing: the report it would
// send or keep (a minidump) holds the process's memory, and with it the passwords. A program
// that nobody watches (a scheduled task) must not wait for a click either.
void keepSecretsOutOfCoreFiles() {
    // (The C runtime these programs use, msvcrt, ends an abort() with exit code 3 and never
    // hands it to Error Reporting.)
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// Windows has no file-size limit that ends a process: a write past what the disk holds
// fails with an error, which is what the guard gets elsewhere.
void turnFileSizeLimitIntoWriteErrors() {}

// Windows has no umask: what a new file may be used by comes from its folder's access list,
// which an installation sets on its settings folder. Nothing to change in the process.
void keepNewFilesFromOthers() {}

// No folder is shared through a group's mode bits on Windows (see keepNewFilesFromOthers).
bool newFilesSharedWithGroup() { return false; }

// Windows files have no such modes: the values stand for "everyone reads, the owner
// writes" for the rare caller that passes them on to the C library, which only looks at
// the owner's write bit.
mode_t readableFolderMode() { return 0755; }

mode_t readableFileMode() { return 0644; }

}  // namespace platform
