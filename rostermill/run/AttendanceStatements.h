#pragma once
// The four statements of the import run on the attendance database, line by line, with
// their parameters in the order the run sets them.
#include "platform/firebird/FirebirdStatement.h"

#include <string>
#include <vector>

namespace rostermill {

struct StatementText {
    std::string table;  // the table it writes to, for the message of a refused value
    std::vector<std::string> lines;
    std::vector<platform::ParameterSpec> parameters;
};

const StatementText& employeeInsertText();
const StatementText& cardInsertText();
const StatementText& departmentInsertText();
// Prepared by every run and never executed: its preparation checks that EMP has the
// columns the attendance product's employee table has (NAME, SURNAME, ID_NUMBER, EMP_NO).
const StatementText& employeeUpdateText();

}  // namespace rostermill
