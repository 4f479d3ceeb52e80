#pragma once
// `clockferry check`: every setting, BioStar, the files an export writes and Punch Loader
// checked at once on a site, as lines or --json. Changes nothing.
#include "common/ProgramEnvironment.h"

namespace clockferry {

// Prints one line per check and a summary (or one JSON object); returns 0 when every check
// passed, else the status the export would end with for the first failure.
int checkSite(const common::ProgramEnvironment& environment, bool json);

}  // namespace clockferry
