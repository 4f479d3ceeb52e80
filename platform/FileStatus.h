#pragma once
// What stands at a path, without opening it.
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

// The system's text for an error number.
std::string systemErrorText(int error);

}  // namespace platform
