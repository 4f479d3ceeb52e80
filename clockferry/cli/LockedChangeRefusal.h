#pragma once
// What the commands that change a setting under the export lock say when they could not
// take it: another export runs (status 6, naming it), or the lock file cannot be written
// (status 5, naming the settings file it belongs to).
#include "clockferry/run/ExportLockedChange.h"
#include "common/MessageSink.h"

#include <string>

namespace clockferry {

// unchanged ends the message (" The readers were not changed."); the exit status.
int refuseLockedChange(common::MessageSink& host, const std::string& settingsPath, const ExportLockedChange& change,
                       const std::string& unchanged);

}  // namespace clockferry
