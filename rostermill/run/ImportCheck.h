#pragma once
// The check of a site before its first scheduled import: the settings by the run's own
// rules, the BioStar connection and the user statement, the attendance database (attached,
// the import's statements prepared in a transaction that is rolled back, detached), another
// import holding it, and the files a run writes. It changes nothing: no key written back, no
// registry key made for a store nobody configured, no import lock file, no row.
//
//   common::CheckReport report = rostermill::checkImport(environment);
//   return report.exitStatus();   // the status the import would end with for the first failure
#include "common/CheckReport.h"
#include "common/ProgramEnvironment.h"

namespace rostermill {

common::CheckReport checkImport(const common::ProgramEnvironment& environment);

}  // namespace rostermill
