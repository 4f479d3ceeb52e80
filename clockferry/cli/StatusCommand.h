#pragma once
// `clockferry status`: "Last ID", the clock file, an export in progress (its holder), and the
// last runs from the run history. Reads only.
#include "common/ProgramEnvironment.h"

namespace clockferry {

// Prints the status (as JSON when json is set) and returns the exit status: 0.
int showExportStatus(const common::ProgramEnvironment& environment, bool json);

}  // namespace clockferry
