/*
 * Reads BioStar's department table into a fixed-size table of the caller, stopping at the end of
 * either.
 */
#include "rostermill/run/BioStarDepartments.h"

#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcQuery.h"

namespace rostermill {

std::size_t readBioStarDepartments(platform::OdbcConnection& bioStar, std::span<DepartmentRecord> table) {
    // Cleared before the connection is opened, so that a failing read leaves no departments of an
    // earlier read behind.
    for (DepartmentRecord& department : table) department = DepartmentRecord{};
    bioStar.open();
    platform::OdbcQuery query(bioStar);
    query.addLine("SELECT * FROM TB_USER_DEPT ORDER BY SName");
    query.open();
    std::size_t filled = 0;
    for (query.first(); !query.eof() && filled < table.size(); query.next()) {
        DepartmentRecord& department = table[filled++];
        department.code = query.text("nDepartmentIdn");
        department.name = query.text("sName");
    }
    query.close();
    return filled;
}

}  // namespace rostermill
