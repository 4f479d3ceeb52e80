#pragma once
// `rostermill check`: the settings, BioStar, the attendance database and the files an import
// writes checked at once on a site, as lines or --json. Changes nothing.
#include "common/ProgramEnvironment.h"

namespace rostermill {

// Prints one line per check and a summary (or one JSON object); returns 0 when every check
// passed, else the status the import would end with for the first failure.
int checkSite(const common::ProgramEnvironment& environment, bool json);

}  // namespace rostermill
