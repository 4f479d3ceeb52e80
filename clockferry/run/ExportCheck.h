#pragma once
// The check of a site before its first scheduled export: every setting by the run's own
// rules, the BioStar connection and the export statement, the files a run writes, Punch
// Loader, and what an earlier or a running export left. It changes nothing: no key is
// written back, no lock, journal or clock file is made, BioStar's statement is prepared
// and never run, Punch Loader is not started.
//
//   common::CheckReport report = clockferry::checkExport(environment);
//   return report.exitStatus();   // the status the run would end with for the first failure
#include "common/CheckReport.h"
#include "common/ProgramEnvironment.h"

namespace clockferry {

common::CheckReport checkExport(const common::ProgramEnvironment& environment);

}  // namespace clockferry
