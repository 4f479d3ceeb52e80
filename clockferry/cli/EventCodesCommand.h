#pragma once
// `clockferry event-codes [--set CODES | --default]`: "Events to process" shown, or stored
// under the export lock (see clockferry/run/EventCodesChange.h), or forgotten so that the
// default list applies, and shown again.
#include "common/ProgramEnvironment.h"

#include <optional>
#include <string>

namespace clockferry {

// codes: the list to store; toDefault: forget the stored list. Neither: show it.
int eventCodes(const common::ProgramEnvironment& environment, const std::optional<std::string>& codes, bool toDefault);

}  // namespace clockferry
