#include "clockferry/cli/EmployeeFieldCommand.h"

#include "clockferry/cli/LockedChangeRefusal.h"
#include "clockferry/run/ExportLockedChange.h"
#include "common/EmployeeFieldCommand.h"
#include "common/ExitStatus.h"

namespace clockferry {

int employeeField(const common::ProgramEnvironment& environment, const std::optional<std::string>& field) {
    const std::string& path = environment.settingsPath;
    // An export reads the column at its start and writes it back: a change in between would
    // be undone.
    return common::employeeFieldCommand(
        "Clockferry", path, field, [&](common::MessageSink& host, const std::function<void()>& write) {
            const ExportLockedChange change = changeUnderExportLock(path, write);
            if (change.result != ExportLockedChange::Result::Done)
                return refuseLockedChange(host, path, change, common::kEmployeeFieldUnchanged);
            return static_cast<int>(common::kExitCompleted);
        });
}

}  // namespace clockferry
