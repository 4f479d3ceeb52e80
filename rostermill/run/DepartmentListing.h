#pragma once
// The departments as `rostermill departments` shows and sets them: BioStar's departments with
// the chosen ones marked, the chosen ones BioStar no longer has, and a choice given as codes
// turned into the stored list the department dialog's Save writes.
#include "rostermill/run/DepartmentRecord.h"

#include <span>
#include <string>
#include <vector>

namespace rostermill {

struct DepartmentLine {
    bool chosen = false;
    std::string code;
    std::string name;
    bool inBioStar = true;
};

// Every BioStar department in BioStar's order, the chosen ones (of the stored list) marked,
// then the chosen ones that BioStar does not have, with the names stored for them.
std::vector<DepartmentLine> departmentLines(std::span<const DepartmentRecord> bioStar, const std::string& storedList);

// One line each: "* " for a chosen department ("  " otherwise), the code, the name, and
// " (not in BioStar)" for a chosen department that BioStar does not have.
std::string formatDepartmentLines(const std::vector<DepartmentLine>& lines);

// The word that chooses no department at all.
inline constexpr const char* kNoDepartments = "none";

// Codes as given to --set: decimal numbers separated by commas ("3,7"), each at most
// 2147483647 as BioStar's department numbers are; "none" for an empty choice. The codes in
// their plain decimal form without repeats, or the piece that is not a code in refused.
struct DepartmentCodes {
    std::vector<std::string> codes;
    bool valid = true;
    std::string refused;  // when not valid; may be empty ("3,,7")
};
DepartmentCodes parseDepartmentCodes(const std::string& text);

// The stored list choosing codes, each with its BioStar name, ordered by name as the dialog's
// chosen list is; empty when a code is not in BioStar, which missing then names.
std::string chosenDepartmentList(const std::vector<std::string>& codes, std::span<const DepartmentRecord> bioStar,
                                 std::vector<std::string>& missing);

}  // namespace rostermill
