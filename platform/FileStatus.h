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

// The one absolute path of a file, links and "." and ".." resolved. For a file that is not
// there, its folder is resolved and the name kept; when the folder is not there either (or
// cannot be looked at), the path as given, made absolute.
std::string canonicalPath(const std::string& path);

// The system's folder for temporary files: $TMPDIR when it names a folder by an absolute
// path, otherwise /tmp. Without a trailing separator.
std::string temporaryFolder();

}  // namespace platform
