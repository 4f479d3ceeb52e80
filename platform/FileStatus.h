#pragma once
// What stands at a path, without opening it.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class FileKind {
    Missing,  // nothing there (or a part of the path is missing)
    File,     // a regular file (a link is followed)
    Folder,
    Other,    // a device, a pipe, a socket
    Unknown,  // the system would not say (no right to look, for example)
};

// systemError, when given, receives the system's error number for Missing and Unknown.
FileKind fileKind(const std::string& path, int* systemError = nullptr);

// Bytes this user may still write on the file system that holds path (the folder of a file
// that does not exist yet); nothing when the system will not say.
std::optional<std::uint64_t> freeBytes(const std::string& path);

// Why this process could not write the file at path (appending to it, or replacing it
// through a new file in its folder, or creating it when missing), as the system's reason;
// nothing when it could. Looks only: nothing is created or changed.
std::optional<std::string> writeProblem(const std::string& path);

// The path with symbolic links followed to the file they name, so that files kept beside a
// file (its lock, its journal) sit beside the real one; the path as given when it does not
// name an existing file.
std::string resolveLinks(const std::string& path);

// The system's text for an error number.
std::string systemErrorText(int error);

}  // namespace platform
