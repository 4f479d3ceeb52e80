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

// Which file stands at a path: the file system that holds it and its number there (together
// they tell one file from another, whatever its name), and its size in bytes.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
};

// The identity of the regular file at path (a link is followed); nothing when no regular
// file is there or the system will not say. systemError, when given, receives the system's
// error number when the system would not say (0 when something other than a file is there).
std::optional<FileIdentity> fileIdentity(const std::string& path, int* systemError = nullptr);

// The size in bytes of what stands at path (a link is followed); nothing when nothing is
// there or the system will not say.
std::optional<std::uint64_t> fileSize(const std::string& path);

// Bytes this user may still write on the file system that holds path (the folder of a file
// that does not exist yet); nothing when the system will not say.
std::optional<std::uint64_t> freeBytes(const std::string& path);

// Why this process could not write the file at path (appending to it, or replacing it
// through a new file in its folder, or creating it when missing), as the system's reason;
// nothing when it could. Looks only: nothing is created or changed.
std::optional<std::string> writeProblem(const std::string& path);

// Why this process could not read the file at path, or run it as a program: nothing there,
// not a regular file, or no right to (the system's reason); nothing when it could. Looks only.
std::optional<std::string> readProblem(const std::string& path);
std::optional<std::string> runProblem(const std::string& path);

// The system's text for an error number.
std::string systemErrorText(int error);

// The one absolute path of a file, links and "." and ".." resolved, so that files kept beside
// a file (its lock, its journal) sit beside the real one. For a file that is not
// there, its folder is resolved and the name kept; when the folder is not there either (or
// cannot be looked at), the path as given, made absolute.
std::string canonicalPath(const std::string& path);

// The folder that holds path, without a trailing separator: "." for a bare name, "/" for a
// file in the root.
std::string parentFolder(const std::string& path);

// The folder that holds path with its trailing separator, for a name to be put after it
// ("/var/lib/x/" for "/var/lib/x/file"; on Windows "C:\x\" for "C:\x\file"); empty for a
// bare name.
std::string folderWithSeparator(const std::string& path);

// The system's folder for temporary files: $TMPDIR when it names a folder by an absolute
// path, otherwise /tmp. Without a trailing separator.
std::string temporaryFolder();

}  // namespace platform
