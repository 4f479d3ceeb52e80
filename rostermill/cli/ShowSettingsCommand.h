#pragma once
// `rostermill show-settings`: every setting an import reads, where each came from, passwords
// masked; nothing is written and no registry key is made.
#include "common/ProgramEnvironment.h"

namespace rostermill {

int showSettings(const common::ProgramEnvironment& environment);

}  // namespace rostermill
