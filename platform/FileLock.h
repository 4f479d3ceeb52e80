#pragma once
// One run at a time: an exclusive lock on a lock file, held by the operating system for this
// process until released or until the process ends in any way (a crash or kill -9 included),
// so that no lock is ever left behind to block a later run. The lock file itself may stay;
// its content only names the holder for the message of a process that finds it taken.
//
//   auto lock = platform::FileLock::tryAcquire(settingsPath + ".lock", "Clockferry");
//   if (!lock.held()) return refuse("another Clockferry (" + lock.holder() + ") is exporting");
#include <optional>
#include <string>

namespace platform {

class FileLock {
public:
    // Tries once, without waiting. The lock file is created when missing (readable by
    // everyone, so that another account's process can take part in the same lock).
    static FileLock tryAcquire(const std::string& lockPath, const std::string& programName);

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // When not held: who holds it ("Clockferry, process 1234"), or why the lock could not be
    // taken at all (a lock file that cannot be opened, with the system's reason).
    const std::string& holder() const { return holder_; }
    bool failed() const { return failed_; }

    void release() noexcept;

    // Who holds the lock on lockPath now, without taking it (taking it even for a moment
    // would refuse a run starting in that moment): the holder's text from the file when the
    // system lists a lock on it, nothing when none is held (or the file is not there).
    static std::optional<std::string> currentHolder(const std::string& lockPath);

private:
    int fd_ = -1;
    std::string holder_;
    bool failed_ = false;
};

}  // namespace platform
