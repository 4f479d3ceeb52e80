/*
 * Collects the configured attendance database, the holder of the import lock and the latest runs
 * in one RunStatus and prints it as text or JSON. The location is loaded first because the lock's
 * path is worked out from it together with the settings path. The database itself is not opened,
 * so the status tells where it is configured to be, not whether it answers.
 */
#include "rostermill/cli/StatusCommand.h"

#include "common/ConnectionSettingsStore.h"
#include "common/ExitStatus.h"
#include "common/MessageSink.h"
#include "common/RunStatus.h"
#include "platform/FileLock.h"
#include "platform/SystemLog.h"
#include "rostermill/run/AttendanceConnection.h"
#include "rostermill/run/ImportLock.h"

#include <cstdio>

namespace rostermill {

namespace {

constexpr std::size_t kRunsShown = 10;

// The store's own complaints ("Could not read from ...") go where errors go.
class StatusMessages : public common::MessageSink {
public:
    // Logged instead of added to the status, so that a complaint does not end up inside the JSON
    // object.
    void showError(const std::string& text) override {
        platform::logLine("Rostermill", platform::LogLevel::Error, text);
    }
};

}  // namespace

int showImportStatus(const common::ProgramEnvironment& environment, bool json) {
    StatusMessages messages;
    // Looking makes no registry key: the location of a store nobody set up is the defaults'.
    const AttendanceLocation location =
        loadAttendanceLocation(environment.stateFolder(), environment.registryRoot, messages,
                               common::ConnectionSettingsStore::MissingKey::LeaveAlone);
    common::RunStatus status;
    status.facts.push_back({"Attendance database", "attendance_database", location.service()});
    // This fact appears only while the store still holds its defaults; for a configured location
    // there is no "Configured" entry at all.
    if (!location.unconfiguredIn.empty()) {
        status.facts.push_back({"Configured", "configured", "no (the defaults of " + location.unconfiguredIn + ")"});
    }
    if (auto holder = platform::FileLock::currentHolder(importLockPathBeside(environment.settingsPath, location))) {
        status.runInProgress = *holder;
    }
    status.historyPath = common::runHistoryPathFor(environment.settingsPath);
    status.lastRuns = common::readRunHistory(status.historyPath, kRunsShown);
    std::fputs((json ? common::statusJson(status) : common::statusText(status)).c_str(), stdout);
    return common::kExitCompleted;
}

}  // namespace rostermill
