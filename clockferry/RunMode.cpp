/*
 * Picks the run mode from one word, ignoring ASCII case: "timed" gives Timed, an empty word
 * Interactive, and an unknown word Quiet rather than an error.
 */
#include "clockferry/RunMode.h"

namespace clockferry {

RunMode RunModeFromArgument(const std::string& firstArgument) {
    std::string word = firstArgument;
    for (char& c : word) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (word.empty()) return RunMode::Interactive;
    if (word == "AUTO") return RunMode::Auto;
    if (word == "TIMED") return RunMode::Timed;
    return RunMode::Quiet;
}

}  // namespace clockferry
