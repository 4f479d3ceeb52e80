/*
 * Gathers the state of the export from the settings file, the journal, the run lock and the run
 * history into one RunStatus, then prints it as text or JSON. The journal, lock and history paths
 * are all derived from the settings path, so the answer concerns the runs that use that settings
 * file. Both output forms are made from the same RunStatus.
 */
#include "clockferry/cli/StatusCommand.h"

#include "clockferry/run/ExportJournal.h"
#include "clockferry/run/ExportRun.h"
#include "clockferry/run/ExportSettings.h"
#include "common/ExitStatus.h"
#include "common/RunStatus.h"
#include "platform/FileLock.h"
#include "platform/FileStatus.h"
#include "platform/IniFile.h"

#include <cstdio>

namespace clockferry {

namespace {

constexpr std::size_t kRunsShown = 10;

}  // namespace

int showExportStatus(const common::ProgramEnvironment& environment, bool json) {
    const platform::IniFile ini(environment.settingsPath);
    common::RunStatus status;
    status.facts.push_back({"Settings", "settings", environment.settingsPath});
    // A missing key is shown as "0 (not set)", which keeps it apart from a stored 0.
    status.facts.push_back(
        {"Last ID", "last_id", ini.readString(settings::kDataFileSection, settings::kLastIdKey, "0 (not set)")});
    status.facts.push_back({"Clock file", "clock_file",
                            ini.readString(settings::kOutputFileSection, settings::kPathKey,
                                           settings::defaultClockFilePath(environment.stateFolder()))});
    // A journal with no run holding the lock is an export that stopped; the next run settles it.
    const bool journalLeft =
        platform::fileKind(journalPathFor(environment.settingsPath)) != platform::FileKind::Missing;
    // Empty when no run has the lock; runInProgress then keeps its initial value.
    const auto holder = platform::FileLock::currentHolder(runLockPathFor(environment.settingsPath));
    if (holder) status.runInProgress = *holder;
    // Both conditions are needed: a journal together with a holder belongs to the run in progress
    // and is reported as "no", while a journal without a holder gives "yes".
    status.facts.push_back({"Unfinished export", "unfinished_export",
                            journalLeft && !holder ? "yes: the next run or start undoes it" : "no"});
    status.historyPath = common::runHistoryPathFor(environment.settingsPath);
    status.lastRuns = common::readRunHistory(status.historyPath, kRunsShown);
    std::fputs((json ? common::statusJson(status) : common::statusText(status)).c_str(), stdout);
    return common::kExitCompleted;
}

}  // namespace clockferry
