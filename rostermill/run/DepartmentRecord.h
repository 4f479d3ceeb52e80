#pragma once
// One BioStar department as the import settings and the department dialog hold it.
#include <array>
#include <cstdint>
#include <string>

namespace rostermill {

struct DepartmentRecord {
    std::string code;            // BioStar's department number as decimal text
    std::string name;            // BioStar's department name
    std::int32_t listIndex = 0;  // set only in availableDepartments, by the dialog
};

// The program-wide tables hold this many entries each.
inline constexpr int kDepartmentTableSize = 1000;

using DepartmentTable = std::array<DepartmentRecord, kDepartmentTableSize>;
using PieceTable = std::array<std::string, kDepartmentTableSize>;

}  // namespace rostermill
