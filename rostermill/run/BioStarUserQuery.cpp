/*
 * Checks the settings, builds the user query from them and turns its result rows into UserValues.
 * The order matters: checkUserQuerySettings comes first, because bioStarUserQueryLines puts the
 * codes into the SQL as they stand. The query is then opened, and UserRows is set up on it with
 * the same EmployeeColumn the statement was built with.
 */
#include "rostermill/run/BioStarUserQuery.h"

#include "common/EmployeeNumberFields.h"
#include "common/StatementValues.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"

#include <algorithm>

namespace rostermill {

std::optional<std::string> checkUserQuerySettings(const std::string& employeeNumberField, const DepartmentTable& chosen,
                                                  int chosenCount) {
    if (common::findEmployeeNumberField(employeeNumberField) < 0) {
        return "The employee number field \"" + employeeNumberField +
               "\" is not one of sFieldValue1 to sFieldValue20. Nothing was imported.";
    }
    for (int i = 0; i < std::clamp(chosenCount, 0, kDepartmentTableSize); ++i) {
        if (!common::isWholeDecimalNumber(chosen[i].code)) {
            return "The department code \"" + chosen[i].code +
                   "\" is not a whole number; choose the departments again. Nothing was imported.";
        }
    }
    return std::nullopt;
}

std::vector<std::string> bioStarUserQueryLines(const common::EmployeeColumn& employeeColumn,
                                               const DepartmentTable& chosen, int chosenCount) {
    // These are inner joins, so a user without a department row or without a custom info row does
    // not appear in the result at all.
    std::vector<std::string> lines{
        "SELECT U.nUserIdn, U.sUserName,U.nDepartmentIdn,D.sName," + employeeColumn.name(),
        "FROM TB_USER U",
        "INNER JOIN TB_USER_DEPT D ON U.nDepartmentIdn = D.nDepartmentIdn",
        "INNER JOIN TB_USER_CUSTOMINFO C ON U.nUserIdn = C.nUserIdn",
    };
    // With no department chosen there is no WHERE line, and every joined user is returned. Codes 3
    // and 7 give "WHERE U.nDepartmentIdn IN ('3','7')" once the last comma is taken off.
    if (chosenCount >= 1) {
        std::string filter = "WHERE U.nDepartmentIdn IN (";
        for (int i = 0; i < std::min(chosenCount, kDepartmentTableSize); ++i) {
            filter += "'" + chosen[i].code + "'" + ",";
        }
        filter.pop_back();
        filter += ")";
        lines.push_back(filter);
    }
    return lines;
}

UserRows::UserRows(const platform::OdbcQuery& query, const common::EmployeeColumn& employeeColumn)
    : query_(query),
      employeeColumn_(query.columnIndex(employeeColumn.name())),
      nameColumn_(query.columnIndex("sUserName")),
      departmentColumn_(query.columnIndex("nDepartmentIdn")),
      departmentNameColumn_(query.columnIndex("sName")),
      userColumn_(query.columnIndex("nUserIdn")) {
    // Refused here, because current() uses the indexes without checking them.
    if (employeeColumn_ < 0 || userColumn_ < 0 || nameColumn_ < 0 || departmentColumn_ < 0 ||
        departmentNameColumn_ < 0) {
        throw platform::OdbcError("The BioStar user query did not return the columns it names.");
    }
}

// Reads whatever row the query stands on, so the caller moves the query between calls. The user id
// is the one value not upper-cased.
UserValues UserRows::current() const {
    return {query_.text(userColumn_), upperCaseAscii(query_.text(employeeColumn_)),
            upperCaseAscii(query_.text(nameColumn_)), upperCaseAscii(query_.text(departmentColumn_)),
            upperCaseAscii(query_.text(departmentNameColumn_))};
}

}  // namespace rostermill
