/*
 * Turns a change that was not done into a message and an exit status. Any result other than Locked
 * is reported as a write failure, so callers must rule out Done first.
 */
#include "clockferry/cli/LockedChangeRefusal.h"

#include "common/ExitStatus.h"

namespace clockferry {

int refuseLockedChange(common::MessageSink& host, const std::string& settingsPath, const ExportLockedChange& change,
                       const std::string& unchanged) {
    if (change.result == ExportLockedChange::Result::Locked) {
        host.showError("Another export is running with the settings file \"" + settingsPath + "\" (" + change.holder +
                       ")." + unchanged);
        return common::kExitLocked;
    }
    // Here holder carries the reason for the failure, not a running export.
    host.showError("Cannot write file \"" + settingsPath + "\": " + change.holder + "." + unchanged);
    return common::kExitFileNotWritable;
}

}  // namespace clockferry
