#pragma once
// What the export run needs from whatever shows it, beyond what every run needs
// (common::RunHost): the main window, the command-line program, or a test's scripted host.
#include "common/RunHost.h"

#include <cstdint>

namespace clockferry {

class ExportHost : public common::RunHost {
public:
    // The "Reader setup" menu action: the reader setup dialog, modally (a run that finds no
    // reader opens it).
    virtual void runReaderSetup() = 0;
    // Set the countdown to this many seconds and start it (TIMED).
    virtual void startCountdown(std::int64_t seconds) = 0;
};

}  // namespace clockferry
