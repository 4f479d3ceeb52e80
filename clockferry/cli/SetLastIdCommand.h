#pragma once
// `clockferry set-last-id N`: "Last ID" stored by hand under the export lock (see
// clockferry/run/LastIdChange.h), the old and the new value printed.
#include "common/ProgramEnvironment.h"

#include <string>

namespace clockferry {

int setLastId(const common::ProgramEnvironment& environment, const std::string& lastIdText);

}  // namespace clockferry
