/*
 * Turns the first command-line argument into a run mode, and a mode into its history word.
 */
#include "common/RunMode.h"

#include "platform/AsciiText.h"

namespace common {

RunMode runModeOf(const std::string& firstArgument) {
    if (firstArgument.empty()) return RunMode::Interactive;
    if (platform::equalsIgnoringAsciiCase(firstArgument, "AUTO")) return RunMode::Auto;
    if (platform::equalsIgnoringAsciiCase(firstArgument, "TIMED")) return RunMode::Timed;
    return RunMode::Quiet;
}

// An empty list counts as an empty first argument, which gives Interactive.
RunMode runModeOf(const std::vector<std::string>& arguments) {
    return runModeOf(arguments.empty() ? std::string() : arguments.front());
}

const char* runModeWord(RunMode mode) {
    switch (mode) {
        case RunMode::Auto: return "AUTO";
        case RunMode::Timed: return "TIMED";
        case RunMode::Quiet: return "by hand, quiet";
        case RunMode::Interactive: break;
    }
    // Interactive breaks out of the switch to here.
    return "by hand";
}

}  // namespace common
