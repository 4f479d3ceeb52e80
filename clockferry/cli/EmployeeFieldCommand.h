#pragma once
// `clockferry employee-field [--set FIELD]`: the column of Clockferry's settings file shown or
// stored (common/EmployeeFieldCommand.h), the store under the export lock.
#include "common/ProgramEnvironment.h"

#include <optional>
#include <string>

namespace clockferry {

int employeeField(const common::ProgramEnvironment& environment, const std::optional<std::string>& field);

}  // namespace clockferry
