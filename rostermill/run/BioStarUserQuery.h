#pragma once
// The BioStar user query of the import run, built line by line: every user with its
// department and the employee number column, limited to the chosen departments when any
// are chosen. Settings enter the statement only as one of the twenty column names and as
// whole decimal numbers; checkUserQuerySettings says which value would not, before any
// query runs.
#include "common/EmployeeNumberFields.h"
#include "rostermill/run/DepartmentRecord.h"
#include "rostermill/run/ImportValues.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
class OdbcQuery;
}

namespace rostermill {

// The first value that cannot enter the statement, as the error box's text; nothing when
// the column name and the codes of the first chosenCount departments are all usable.
std::optional<std::string> checkUserQuerySettings(const std::string& employeeNumberField, const DepartmentTable& chosen,
                                                  int chosenCount);

// The statement's lines; the department codes have passed checkUserQuerySettings.
std::vector<std::string> bioStarUserQueryLines(const common::EmployeeColumn& employeeColumn,
                                               const DepartmentTable& chosen, int chosenCount);

// The user query's rows as values: the columns are found once, and a result without one of
// them throws platform::OdbcError.
class UserRows {
public:
    UserRows(const platform::OdbcQuery& query, const common::EmployeeColumn& employeeColumn);
    // The values of the query's current row.
    UserValues current() const;

private:
    const platform::OdbcQuery& query_;
    int employeeColumn_;
    int nameColumn_;
    int departmentColumn_;
    int departmentNameColumn_;
    int userColumn_;
};

}  // namespace rostermill
