#pragma once
// The run mode chosen by a program's first command-line argument, compared without regard
// to the letter case of A to Z and looked at afresh wherever it matters. Later arguments
// never count. Clockferry knows every mode; Rostermill knows Auto and treats every other
// word as interactive.
#include <string>
#include <vector>

namespace common {

enum class RunMode {
    Interactive,  // no argument: each completed run ends with the "Finished" message
    Auto,         // "AUTO": one run, then the program closes
    Timed,        // "TIMED": runs again after a countdown of "Delay" seconds
    Quiet,        // any other argument: interactive, without the "Finished" message
};

RunMode runModeOf(const std::string& firstArgument);
RunMode runModeOf(const std::vector<std::string>& arguments);
// "AUTO", "TIMED", "by hand", or "by hand, quiet", as the run history names a run's mode.
const char* runModeWord(RunMode mode);

}  // namespace common
