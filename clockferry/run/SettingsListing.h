#pragma once
// Every setting an export reads, with the value the run would take and where it came from
// (the settings file and its key, the registry, or the default), for an administrator who
// must find out why a run does what it does. Reading it changes nothing: no key is written
// back, no registry key or machine key is made. Passwords are masked.
#include "common/ProgramEnvironment.h"
#include "common/SettingLine.h"

#include <string>
#include <vector>

namespace clockferry {

std::vector<common::SettingLine> listExportSettings(const common::ProgramEnvironment& environment);

}  // namespace clockferry
