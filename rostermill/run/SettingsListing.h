#pragma once
// Every setting an import reads, with the value the run would take and where it came from
// (the settings file and its key, the connection file or the registry key of the attendance
// database, the shared BioStar connection string, or the default), for an administrator who
// must find out why a run does what it does. Reading it changes nothing: no key is written
// back, no registry key is made. Passwords are masked: the attendance password is only said
// to be set or to be the factory default.
#include "common/ProgramEnvironment.h"
#include "common/SettingLine.h"

#include <vector>

namespace rostermill {

std::vector<common::SettingLine> listImportSettings(const common::ProgramEnvironment& environment);

}  // namespace rostermill
