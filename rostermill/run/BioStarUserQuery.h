#pragma once
// The BioStar user query of the import run, built line by line: every user with its
// department and the employee number column, limited to the chosen departments when any
// are chosen. Settings enter the statement only as one of the twenty column names and as
// whole decimal numbers; checkUserQuerySettings says which value would not, before any
// query runs.
#include "common/EmployeeNumberFields.h"
#include "rostermill/run/DepartmentRecord.h"

#include <optional>
#include <string>
#include <vector>

namespace rostermill {

// The first value that cannot enter the statement, as the error box's text; nothing when
// the column name and the codes of the first chosenCount departments are all usable.
std::optional<std::string> checkUserQuerySettings(const std::string& employeeNumberField, const DepartmentTable& chosen,
                                                  int chosenCount);

// The statement's lines; the department codes have passed checkUserQuerySettings.
std::vector<std::string> bioStarUserQueryLines(const common::EmployeeColumn& employeeColumn,
                                               const DepartmentTable& chosen, int chosenCount);

}  // namespace rostermill
