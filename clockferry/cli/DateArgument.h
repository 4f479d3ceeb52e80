#pragma once
// A day on the command line, as YYYY-MM-DD: four digits, two, two, and a day the calendar has.
#include "clockferry/run/BioStarTime.h"

#include <optional>
#include <string_view>

namespace clockferry {

std::optional<CalendarDate> dateArgument(std::string_view text);

}  // namespace clockferry
