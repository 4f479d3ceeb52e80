#pragma once
// What the import run needs from whatever shows it, beyond what every run needs
// (common::RunHost): the main window, the command-line program, or a test's scripted host.
#include "common/RunHost.h"

#include <string>

namespace rostermill {

class ImportHost : public common::RunHost {
public:
    // The log: one more line at its end.
    virtual void addMemoLine(const std::string& line) = 0;
    // The mouse cursor back to the default arrow.
    virtual void restoreCursor() = 0;
    // The default system beep.
    virtual void beep() = 0;
    // Block for this long without handling events (tests return at once).
    virtual void sleepMilliseconds(int milliseconds) = 0;
};

}  // namespace rostermill
