#pragma once
// Replacing a settings file so that it is never left half-written: the new content goes
// to a temporary file in the same folder, is synced, then renamed over the old file.
#include <string>
#include <string_view>

namespace platform {

// Throws std::runtime_error naming the file and the system's reason when it fails.
void writeFileAtomically(const std::string& path, std::string_view content);

// Reads a whole file; false when it does not exist. Throws when it exists but cannot be read.
bool readWholeFile(const std::string& path, std::string& content);

}  // namespace platform
