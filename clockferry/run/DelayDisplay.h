#pragma once
// The text beside the timed delay spin box, which spells the delay out in minutes.
#include <string>

namespace clockferry {

std::string delayDisplayText(long long seconds);

}  // namespace clockferry
