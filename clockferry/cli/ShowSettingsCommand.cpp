/*
 * Prints the export settings as formatted lines on standard output, or shows the error and returns
 * a failure status.
 */
#include "clockferry/cli/ShowSettingsCommand.h"

#include "clockferry/run/SettingsListing.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "platform/IniFile.h"

#include <cstdio>

namespace clockferry {

int showSettings(const common::ProgramEnvironment& environment) {
    try {
        // The whole text is built before fputs runs, so an exception while listing leaves standard
        // output empty.
        std::fputs(common::formatSettingLines(listExportSettings(environment)).c_str(), stdout);
    } catch (const std::exception& e) {
        common::ConsoleHost<common::RunHost>("Clockferry").showError(e.what());
        return common::kExitFailed;
    }
    return common::kExitCompleted;
}

}  // namespace clockferry
