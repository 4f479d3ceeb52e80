#pragma once
// A real file system of a few kilobytes (tmpfs) mounted for one test, to show what a full
// disk does to a run. Mounting needs root with the right to mount (as in CI); where that is
// refused, mounted() is false and the test says so.
#include <cstdint>
#include <string>

namespace testing_support {

class SmallDisk {
public:
    SmallDisk(const std::string& folder, std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // The folder with its trailing separator.
    const std::string& path() const { return path_; }
    // Fills the disk with a file until no byte is left.
    void fill() const;
    // Makes the whole file system read-only (or writable again).
    bool setReadOnly(bool readOnly) const;

private:
    std::string path_;
    std::uint64_t bytes_;
    bool mounted_ = false;
};

}  // namespace testing_support
