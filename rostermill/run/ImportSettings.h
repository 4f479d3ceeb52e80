#pragma once
// Rostermill's settings file (the program's path with ".INI" in place of its extension):
// its sections, keys and defaults in one place, and the reads and writes the import run
// and the dialogs make. Every call opens the file, does its part and closes it again.
// A write that fails throws platform::IniWriteError, which ends the action that wrote.
#include "common/BioStarAnswerTimeout.h"
#include "common/EmployeeNumberFields.h"
#include "rostermill/run/DepartmentList.h"
#include "rostermill/run/DepartmentRecord.h"

#include <chrono>
#include <string>

namespace rostermill {

inline constexpr const char* kDepartmentsSection = "Departments";
inline constexpr const char* kDepartmentNamesKey = "Department names";
inline constexpr const char* kDepartmentNamesDefault = "";
// "Employee Number Field Name" of [System]: common/EmployeeNumberFields.h.
// "Answer Timeout" of [BioStar]: common/BioStarAnswerTimeout.h.

// "Department names" of "Departments" (default empty).
std::string readDepartmentList(const std::string& iniPath);
void writeDepartmentList(const std::string& iniPath, const std::string& departmentList);

// What the import run reads at its start: the department list, the column name and the
// BioStar answer timeout, the last two written straight back as read so that the file
// always holds the keys.
struct ImportSettings {
    std::string departmentList;
    std::string employeeNumberField;
    std::chrono::seconds answerTimeout{common::kDefaultAnswerTimeoutSeconds};
};
ImportSettings readImportSettings(const std::string& iniPath);
// The same values with nothing written back, for a look that must leave the file as it is.
ImportSettings peekImportSettings(const std::string& iniPath);

}  // namespace rostermill
