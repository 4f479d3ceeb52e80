#pragma once
// The four statements of the import run on the attendance database, line by line, with
// their parameters in the order the run sets them; the values a user's row gives them; and
// for the dry run, the look-ups of the keys whose uniqueness makes each insert fail.
#include "platform/firebird/FirebirdStatement.h"
#include "rostermill/run/ImportValues.h"

#include <chrono>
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

// A query that finds a row when the insert of the same name would meet its key there
// already (EMP.EMP_NO, BUTTON.BUTTON_NUMBER, DEPARTMENTS.CODE), with that key's parameter.
const StatementText& employeeLookupText();
const StatementText& cardLookupText();
const StatementText& departmentLookupText();

// The values each insert (or its look-up, which takes the key alone) is given for a user.
void setEmployeeValues(platform::FirebirdStatement& statement, const UserValues& user,
                       std::chrono::year_month_day employmentDate);
void setCardValues(platform::FirebirdStatement& statement, const UserValues& user);
void setDepartmentValues(platform::FirebirdStatement& statement, const UserValues& user);
// The key each insert would meet, as the look-up takes it.
void setEmployeeKey(platform::FirebirdStatement& lookup, const UserValues& user);
void setCardKey(platform::FirebirdStatement& lookup, const UserValues& user);
void setDepartmentKey(platform::FirebirdStatement& lookup, const UserValues& user);
std::string cardKeyOf(const UserValues& user);

}  // namespace rostermill
