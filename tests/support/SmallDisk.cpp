/*
 * Keeps a tmpfs of a fixed size mounted over a folder for the life of the object, so that writes
 * there can run out of room or be refused.
 */
#include "tests/support/SmallDisk.h"

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

SmallDisk::SmallDisk(const std::string& folder, std::uint64_t bytes) : path_(folder), bytes_(bytes) {
    if (path_.empty() || path_.back() != '/') path_ += '/';
    std::filesystem::create_directories(path_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::fill() const {
    std::ofstream filler(path_ + "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // The first failed write makes the stream test false and ends the loop; the bound ends it
    // where the mount was refused and the writes go through.
    for (std::uint64_t written = 0; written <= bytes_ + 4096 && filler; written += block.size()) filler << block;
}

bool SmallDisk::setReadOnly(bool readOnly) const {
    const std::string options = "size=" + std::to_string(bytes_) + ",mode=0777";
    // A remount changes the flags in place, so the files already there stay.
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0), options.c_str()) == 0;
}

}  // namespace testing_support
