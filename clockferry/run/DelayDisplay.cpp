#include "clockferry/run/DelayDisplay.h"

namespace clockferry {

std::string delayDisplayText(long long seconds) {
    long long minutes = seconds / 60;
    long long rest = seconds - 60 * minutes;
    if (seconds < 60) return "seconds";
    // The one-minute range has no leading "seconds": its text begins with the blank.
    if (seconds < 120) return " = " + std::to_string(minutes) + " minute and " + std::to_string(rest) + " seconds";
    return "seconds = " + std::to_string(minutes) + " minutes and " + std::to_string(rest) + " seconds";
}

}  // namespace clockferry
