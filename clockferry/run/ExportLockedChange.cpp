/*
 * Calls the change only while holding the settings file's run lock, which lasts until the function
 * returns; when the lock is not had, the outcome tells a busy lock from a failed one.
 */
#include "clockferry/run/ExportLockedChange.h"

#include "clockferry/run/ExportRun.h"
#include "platform/FileLock.h"

namespace clockferry {

ExportLockedChange changeUnderExportLock(const std::string& settingsPath, const std::function<void()>& change) {
    ExportLockedChange outcome;
    const platform::FileLock lock = platform::FileLock::tryAcquire(runLockPathFor(settingsPath), "Clockferry");
    if (!lock.held()) {
        outcome.result = lock.failed() ? ExportLockedChange::Result::LockFailed : ExportLockedChange::Result::Locked;
        outcome.holder = lock.holder();
        return outcome;
    }
    change();
    return outcome;
}

}  // namespace clockferry
