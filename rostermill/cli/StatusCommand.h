#pragma once
// `rostermill status`: the attendance database the imports write to, an import in progress
// on it (its holder), and the last runs from the run history. Reads only.
#include "common/ProgramEnvironment.h"

namespace rostermill {

// Prints the status (as JSON when json is set) and returns the exit status: 0.
int showImportStatus(const common::ProgramEnvironment& environment, bool json);

}  // namespace rostermill
