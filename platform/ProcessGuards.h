#pragma once
// What a program that holds a password in memory and writes files that must never be half
// written sets up before anything else.
namespace platform {

// No core file is written, and no other process of the same account may read this one's
// memory: a crash must not leave the BioStar or attendance database password on disk.
void keepSecretsOutOfCoreFiles();

// A file-size limit (ulimit -f) makes a write that passes it fail with an error, which the
// run undoes and reports, instead of ending the program by SIGXFSZ without a word.
void turnFileSizeLimitIntoWriteErrors();

// No file or folder this process makes is writable by other accounts, whatever umask it was
// started with (a umask of 000 would leave the settings, and with them the Punch Loader path
// that Clockferry starts, open to anyone).
void keepNewFilesFromOthers();

// All three, as every program does at its start.
inline void guardProcess() {
    keepSecretsOutOfCoreFiles();
    turnFileSizeLimitIntoWriteErrors();
    keepNewFilesFromOthers();
}

}  // namespace platform
