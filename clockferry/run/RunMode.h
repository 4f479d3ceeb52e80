#pragma once
// The run mode chosen by the program's first command-line argument, compared without
// regard to letter case and looked at afresh wherever it matters.
#include <string>

namespace clockferry {

enum class RunMode {
    Interactive,  // no argument: each completed run ends with the "Finished" message
    Auto,         // "AUTO": one run, then the program closes
    Timed,        // "TIMED": runs again after a countdown of "Delay" seconds
    Quiet,        // any other argument: interactive, without the "Finished" message
};

RunMode RunModeFromArgument(const std::string& firstArgument);

}  // namespace clockferry
