#pragma once
// Everything that stands in some folders, for a test of a command that must change nothing:
// every path under them, and the bytes of each regular file (a FIFO or a device is listed,
// never opened, so that taking the snapshot cannot wait).
#include "tests/support/TempDir.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

using FolderSnapshot = std::map<std::string, std::string>;

inline FolderSnapshot snapshotOf(const std::vector<std::string>& paths) {
    FolderSnapshot snapshot;
    const auto take = [&](const std::filesystem::path& path) {
        if (std::filesystem::is_regular_file(path))
            snapshot[path.string()] = readFile(path.string());
        else
            snapshot[path.string()] = std::filesystem::is_directory(path) ? "<folder>" : "<not a regular file>";
    };
    for (const std::string& path : paths) {
        if (!std::filesystem::exists(path)) continue;
        take(path);
        if (!std::filesystem::is_directory(path)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) take(entry.path());
    }
    return snapshot;
}

}  // namespace testing_support
