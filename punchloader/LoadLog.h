#pragma once
// The one line the loader appends to Punchloader.log for every start: when, with which
// arguments, and what it found in the clock file.
#include "punchloader/ClockLineCheck.h"

#include <string>
#include <vector>

namespace punchloader {

// The arguments as the log shows them: the first (the clock file) in double quotes, the
// others as given, separated by blanks; "(none)" when there are none. Control characters,
// backslashes and double quotes are written as escapes, so that no argument can break the
// line or pass for another entry.
std::string describeArguments(const std::vector<std::string>& arguments);

// "good 12, bad 0", with " (first bad line 4)" added when a line was bad.
std::string describeCounts(const LineCounts& counts);

// "<timestamp> args: <arguments>; <outcome>" and a line end. timestamp as the caller formats it.
std::string logLine(const std::string& timestamp, const std::vector<std::string>& arguments,
                    const std::string& outcome);

}  // namespace punchloader
