#pragma once
// `rostermill departments [--set CODES]`: BioStar's departments with the chosen ones marked,
// and the choice set by codes, stored as the Departments dialog's Save stores it.
#include "common/ProgramEnvironment.h"

#include <optional>
#include <string>

namespace rostermill {

// Without codes, lists; with them ("3,7", or "none" for no department), checks each against
// BioStar, stores the choice and lists again. The exit status: 0 done, 2 a code that is not
// a number or not in BioStar (nothing stored) or no connection string, 3 BioStar failing,
// 5 the settings file cannot be written.
int showOrSetDepartments(const common::ProgramEnvironment& environment, const std::optional<std::string>& codes);

}  // namespace rostermill
