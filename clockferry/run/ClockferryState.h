#pragma once
// The process-wide values that the main window, its dialogs and the export run share.
// The main window owns the one instance and hands it to the run and the dialogs.
#include "clockferry/run/ExportSettings.h"
#include "clockferry/run/ReaderTable.h"

#include <cstdint>
#include <string>

namespace clockferry {

struct ClockferryState {
    ReaderTable readers;
    // Set by the Cancel button; read and cleared by the export run.
    bool cancelRequested = false;
    // Seconds between TIMED runs: set by each export run and by the system setup dialog.
    std::int64_t delaySeconds = settings::kDefaultDelaySeconds;
    // Loaded at window creation and by the system setup dialog; used at the end of a run.
    PunchLoaderSettings punchLoader;
};

}  // namespace clockferry
