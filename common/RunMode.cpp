#include "common/RunMode.h"

#include "platform/AsciiText.h"

namespace common {

RunMode runModeOf(const std::string& firstArgument) {
    if (firstArgument.empty()) return RunMode::Interactive;
    if (platform::equalsIgnoringAsciiCase(firstArgument, "AUTO")) return RunMode::Auto;
    if (platform::equalsIgnoringAsciiCase(firstArgument, "TIMED")) return RunMode::Timed;
    return RunMode::Quiet;
}

RunMode runModeOf(const std::vector<std::string>& arguments) {
    return runModeOf(arguments.empty() ? std::string() : arguments.front());
}

}  // namespace common
