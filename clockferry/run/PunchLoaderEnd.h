#pragma once
// What Punch Loader's start and end, after an export, mean for the run: its part of the run
// line, whether the run failed by it, and the error box that says so.
//
// Punch Loader is started only after the clock file and "Last ID" were saved: whatever
// becomes of it, the clockings stay exported and are never exported again, so the box says
// to load the clock file by hand rather than to run the export again.
#include "platform/Launcher.h"

#include <optional>
#include <string>

namespace clockferry {

// "Punch Loader started, exit status 0", "Punch Loader started, ended by signal 9
// (Killed)", "Punch Loader could not be started: No such file or directory", or "Punch
// Loader not started" when it was not tried.
std::string punchLoaderRunText(const std::optional<platform::ProgramEnd>& end);

// Could not be started, or ended other than with exit status 0.
bool punchLoaderFailed(const platform::ProgramEnd& end);

// The error box of a failed Punch Loader: its program, the cause, and that the clockings
// stay exported in the clock file (and "Last ID" when lastIdStored). Empty when it did not
// fail.
std::string punchLoaderFailureText(const platform::ProgramEnd& end, const std::string& program,
                                   const std::string& clockFilePath, bool lastIdStored);

}  // namespace clockferry
