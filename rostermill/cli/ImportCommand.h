#pragma once
// `rostermill import`: one import, as Rostermill AUTO runs it, without a window: the same
// settings file, attendance database location, lock, run line and exit status; the log's
// lines go to standard output, and there is no pause at the end.
#include "common/ProgramEnvironment.h"

namespace rostermill {

// The exit status the command ends with (common/ExitStatus.h).
int importStaff(const common::ProgramEnvironment& environment);

// `rostermill import --dry-run`: what the import would do, nothing written
// (rostermill/run/ImportPreview.h); the counts on standard output, the run line on standard
// error and in the system log.
int previewImportStaff(const common::ProgramEnvironment& environment);

}  // namespace rostermill
