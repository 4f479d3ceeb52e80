#include "rostermill/cli/EmployeeFieldCommand.h"

#include "common/EmployeeFieldCommand.h"
#include "common/ExitStatus.h"

namespace rostermill {

int employeeField(const common::ProgramEnvironment& environment, const std::optional<std::string>& field) {
    // Stored straight: the import lock belongs to an attendance database, not to this file.
    return common::employeeFieldCommand("Rostermill", environment.settingsPath, field,
                                        [](common::MessageSink&, const std::function<void()>& write) {
                                            write();
                                            return static_cast<int>(common::kExitCompleted);
                                        });
}

}  // namespace rostermill
