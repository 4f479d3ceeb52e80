#pragma once
// Every setting an export reads, with the value the run would take and where it came from
// (the settings file and its key, the registry, or the default), for an administrator who
// must find out why a run does what it does. Reading it changes nothing: no key is written
// back, no registry key or machine key is made. Passwords are masked.
#include "common/ProgramEnvironment.h"

#include <string>
#include <vector>

namespace clockferry {

struct SettingLine {
    std::string name;    // "Last ID", "Reader 542"
    std::string value;   // as the run would take it; passwords masked
    std::string source;  // "Clockferry.INI [Data File] Last ID", "default (...)"
};

std::vector<SettingLine> listExportSettings(const common::ProgramEnvironment& environment);

// "name: value (source)" one setting a line.
std::string formatSettingLines(const std::vector<SettingLine>& lines);

}  // namespace clockferry
