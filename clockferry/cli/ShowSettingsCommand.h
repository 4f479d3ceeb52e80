#pragma once
// `clockferry show-settings`: every setting an export reads, where each came from, passwords
// masked; nothing is written.
#include "common/ProgramEnvironment.h"

namespace clockferry {

int showSettings(const common::ProgramEnvironment& environment);

}  // namespace clockferry
