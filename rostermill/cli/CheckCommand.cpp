/*
 * Runs the import check and prints its report on standard output as text or JSON; the exit status
 * comes from the report itself, and an exception becomes an error message with the general failure
 * status.
 */
#include "rostermill/cli/CheckCommand.h"

#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "rostermill/run/ImportCheck.h"

#include <cstdio>
#include <exception>

namespace rostermill {

int checkSite(const common::ProgramEnvironment& environment, bool json) {
    try {
        const common::CheckReport report = checkImport(environment);
        std::fputs((json ? common::checkReportJson(report) : common::checkReportText(report)).c_str(), stdout);
        return report.exitStatus();
    } catch (const std::exception& e) {
        common::ConsoleHost<common::RunHost>("Rostermill").showError(e.what());
        return common::kExitFailed;
    }
}

}  // namespace rostermill
