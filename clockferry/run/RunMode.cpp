/*
 * Capitals the argument once, then compares whole words, so "Timed" selects Timed but "TIMED "
 * with a blank falls to Quiet.
 */
#include "clockferry/run/RunMode.h"

#include "platform/AsciiText.h"

namespace clockferry {

RunMode RunModeFromArgument(const std::string& firstArgument) {
    const std::string word = platform::upperCaseAscii(firstArgument);
    if (word.empty()) return RunMode::Interactive;
    if (word == "AUTO") return RunMode::Auto;
    if (word == "TIMED") return RunMode::Timed;
    return RunMode::Quiet;
}

}  // namespace clockferry
