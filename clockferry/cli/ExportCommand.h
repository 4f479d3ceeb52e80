#pragma once
// `clockferry export`: one run of new clockings, as Clockferry AUTO runs it, without a window:
// the same settings file, lock, journal, Punch Loader start and exit status.
#include "common/ProgramEnvironment.h"

namespace clockferry {

// The exit status the command ends with (common/ExitStatus.h).
int exportNewClockings(const common::ProgramEnvironment& environment);

}  // namespace clockferry
