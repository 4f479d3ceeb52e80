#pragma once
// A disk that fills up, for tests of what a program does when a write finds no room.
//
// Where the test may mount (root, as under CI), a small tmpfs of its own is mounted at a
// folder, so that every process writing there, a database server included, finds it full;
// fill() then takes the free space down to what the test leaves.
// Where mounting is refused, FileGrowthLimit stands in for this process alone: a file may
// grow only up to a given size (the process's file size limit), and a write beyond it fails
// with "File too large" as a full disk fails with "No space left on device".
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace testing_support {

class SmallDisk {
public:
    // Mounts a tmpfs of the given size at folder (made when missing), writable by everyone.
    SmallDisk(std::string folder, unsigned long long bytes) : folder_(std::move(folder)) {
        ::mkdir(folder_.c_str(), 0755);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            refusal_ = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        // Lazily, so that a database engine still holding a file open cannot keep it.
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& refusal() const { return refusal_; }
    // With its trailing separator.
    std::string path() const { return folder_ + "/"; }

    unsigned long long freeBytes() const {
        struct statvfs info {};
        if (::statvfs(folder_.c_str(), &info) != 0) return 0;
        return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    }

    // Fills the disk with a file of its own until at most leave bytes are free.
    void fill(unsigned long long leave) {
        const unsigned long long free = freeBytes();
        if (free <= leave) return;
        std::ofstream filler(path() + "filler", std::ios::binary | std::ios::trunc);
        const std::string block(4096, 'f');
        for (unsigned long long written = 0; written + block.size() <= free - leave; written += block.size()) {
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    // Makes room again, so that the test can read what was stored.
    void empty() { std::remove((path() + "filler").c_str()); }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string refusal_;
};

// This process may make no file larger than bytes while it lives; a write beyond fails with
// EFBIG instead of ending the process. The limit it found is put back at the end.
class FileGrowthLimit {
public:
    explicit FileGrowthLimit(unsigned long long bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileGrowthLimit() { lift(); }
    FileGrowthLimit(const FileGrowthLimit&) = delete;
    FileGrowthLimit& operator=(const FileGrowthLimit&) = delete;

    void lift() {
        if (lifted_) return;
        lifted_ = true;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    sighandler_t previousHandler_ = SIG_DFL;
    bool lifted_ = false;
};

}  // namespace testing_support
