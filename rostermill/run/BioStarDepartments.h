#pragma once
// BioStar's departments as the Departments menu offers them and `rostermill departments`
// lists them: every row of TB_USER_DEPT ordered by name, the code from nDepartmentIdn and the
// name from sName.
#include "rostermill/run/DepartmentRecord.h"

#include <cstddef>
#include <span>

namespace platform {
class OdbcConnection;
}

namespace rostermill {

// Empties table, then fills it from the first rows by name; a BioStar with more departments
// than the table holds offers its first ones. The connection is opened if it is not; its
// answer timeout is the caller's. Returns how many were filled; throws platform::OdbcError.
std::size_t readBioStarDepartments(platform::OdbcConnection& bioStar, std::span<DepartmentRecord> table);

}  // namespace rostermill
