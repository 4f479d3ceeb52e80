#pragma once
// A setting changed by hand (an administrator's command) under the export's own run lock,
// taken without waiting: a running export reads its settings at its start and writes some of
// them back at its end, so a change landing in between would be undone without a word, and
// the readers and event codes it is using would no longer be those in the file.
#include <functional>
#include <string>

namespace clockferry {

struct ExportLockedChange {
    enum class Result {
        Done,        // the change ran under the lock
        Locked,      // another export holds the lock; holder names it
        LockFailed,  // the lock file could not be taken; holder gives the system's reason
    };
    Result result = Result::Done;
    std::string holder;
};

// Runs change while holding the lock, or tells why it did not run. Whatever change throws
// (platform::IniWriteError for a settings write that failed) goes on to the caller, the lock
// released.
ExportLockedChange changeUnderExportLock(const std::string& settingsPath, const std::function<void()>& change);

}  // namespace clockferry
