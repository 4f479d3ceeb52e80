/*
 * Prints the import's settings on standard output; the whole text is built before printing starts,
 * so a failure while listing gives an error message and no partial list.
 */
#include "rostermill/cli/ShowSettingsCommand.h"

#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "rostermill/run/SettingsListing.h"

#include <cstdio>

namespace rostermill {

int showSettings(const common::ProgramEnvironment& environment) {
    try {
        std::fputs(common::formatSettingLines(listImportSettings(environment)).c_str(), stdout);
    } catch (const std::exception& e) {
        common::ConsoleHost<common::RunHost>("Rostermill").showError(e.what());
        return common::kExitFailed;
    }
    return common::kExitCompleted;
}

}  // namespace rostermill
