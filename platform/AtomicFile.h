#pragma once
// Replacing a settings file so that it is never left half-written: the new content goes
// to a temporary file in the same folder, is synced, then renamed over the old file.
#include <string>
#include <string_view>

namespace platform {

// Throws platform::FileError naming the file and the system's reason when it fails; the
// old file is then left as it was and no temporary file stays behind. A replaced file
// keeps its permission bits (and, when root writes it, its owner); a file this user may
// not write is refused even where its folder would allow the rename. A symbolic link is
// followed, so the link stays and its target is replaced.
void writeFileAtomically(const std::string& path, std::string_view content);

// Removes what replacing path left behind when the writing process ended part-way (its
// temporary files in the same folder); those of a process still running are kept.
void removeStaleTemporaries(const std::string& path) noexcept;

// Reads a whole file; false when it does not exist. Throws when it exists but cannot be read.
bool readWholeFile(const std::string& path, std::string& content);

}  // namespace platform
