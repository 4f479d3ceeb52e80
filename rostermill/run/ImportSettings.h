#pragma once
// Rostermill's settings file (the program's path with ".INI" in place of its extension):
// its sections, keys and defaults in one place, and the reads and writes the import run
// and the dialogs make. Every call opens the file, does its part and closes it again.
// A write that fails throws platform::IniWriteError, which ends the action that wrote.
#include "common/EmployeeNumberFields.h"
#include "rostermill/run/DepartmentList.h"
#include "rostermill/run/DepartmentRecord.h"

#include <string>

namespace rostermill {

inline constexpr const char* kDepartmentsSection = "Departments";
inline constexpr const char* kDepartmentNamesKey = "Department names";
inline constexpr const char* kDepartmentNamesDefault = "";
// "Employee Number Field Name" of [System]: common/EmployeeNumberFields.h.

// "Department names" of "Departments" (default empty).
std::string readDepartmentList(const std::string& iniPath);
void writeDepartmentList(const std::string& iniPath, const std::string& departmentList);

// What the import run reads at its start: the department list, and the column name,
// which is written straight back as read so that the file always holds the key.
struct ImportSettings {
    std::string departmentList;
    std::string employeeNumberField;
};
ImportSettings readImportSettings(const std::string& iniPath);

}  // namespace rostermill
