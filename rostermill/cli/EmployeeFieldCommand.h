#pragma once
// `rostermill employee-field [--set FIELD]`: the column of Rostermill's settings file shown or
// stored (common/EmployeeFieldCommand.h).
#include "common/ProgramEnvironment.h"

#include <optional>
#include <string>

namespace rostermill {

int employeeField(const common::ProgramEnvironment& environment, const std::optional<std::string>& field);

}  // namespace rostermill
