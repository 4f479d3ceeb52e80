#pragma once
// `clockferry export`: one run as Clockferry AUTO runs it, without a window: the same
// settings file, lock, journal, Punch Loader start and exit status. New clockings, or the
// days of a date range as the window's date selection exports them ("Last ID" untouched);
// with --dry-run only what the run would write is told, and nothing is written.
#include "clockferry/run/ExportRun.h"
#include "common/ProgramEnvironment.h"

namespace clockferry {

// The exit status the command ends with (common/ExitStatus.h).
int exportClockings(const common::ProgramEnvironment& environment, const ExportRequest& request);
int previewExportClockings(const common::ProgramEnvironment& environment, const ExportRequest& request);

}  // namespace clockferry
