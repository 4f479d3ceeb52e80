/*
 * Runs the export's checks and prints their report to standard output as text or JSON, the exit
 * status coming from the report itself. An exception during this becomes an error message and the
 * failed status.
 */
#include "clockferry/cli/CheckCommand.h"

#include "clockferry/run/ExportCheck.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"

#include <cstdio>
#include <exception>

namespace clockferry {

int checkSite(const common::ProgramEnvironment& environment, bool json) {
    try {
        const common::CheckReport report = checkExport(environment);
        std::fputs((json ? common::checkReportJson(report) : common::checkReportText(report)).c_str(), stdout);
        return report.exitStatus();
    } catch (const std::exception& e) {
        common::ConsoleHost<common::RunHost>("Clockferry").showError(e.what());
        return common::kExitFailed;
    }
}

}  // namespace clockferry
