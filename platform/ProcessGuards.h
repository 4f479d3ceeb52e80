#pragma once
// What a program that holds a password in memory and writes files that must never be half
// written sets up before anything else.
#include <sys/types.h>

namespace platform {

// No core file is written, and no other process of the same account may read this one's
// memory: a crash must not leave the BioStar or attendance database password on disk.
void keepSecretsOutOfCoreFiles();

// A file-size limit (ulimit -f) makes a write that passes it fail with an error, which the
// run undoes and reports, instead of ending the program by SIGXFSZ without a word.
void turnFileSizeLimitIntoWriteErrors();

// No file or folder this process makes is writable by other accounts, whatever umask it was
// started with (a umask of 000 would leave the settings, and with them the Punch Loader path
// that Clockferry starts, open to anyone). In an installation whose settings folder is
// shared by a group (the service's account and the desktop users who may administer it),
// what the process makes is the group's to read and write, and nobody else's.
void keepNewFilesFromOthers();

// Whether keepNewFilesFromOthers() found a settings folder shared by a group.
bool newFilesSharedWithGroup();

// The modes of a folder and of a file that every account running the programs must read
// (the registry's folders and key files): everyone's to read in a plain installation, the
// group's to read and write (folders keeping the group for what is made in them) in one
// shared by a group.
mode_t readableFolderMode();
mode_t readableFileMode();

// All three, as every program does at its start.
inline void guardProcess() {
    keepSecretsOutOfCoreFiles();
    turnFileSizeLimitIntoWriteErrors();
    keepNewFilesFromOthers();
}

}  // namespace platform
