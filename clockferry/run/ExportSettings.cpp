#include "clockferry/run/ExportSettings.h"

#include "platform/ProgramPaths.h"

namespace clockferry::settings {

std::string defaultPunchLoaderPath(const std::string& programFolder) {
    return programFolder + "Punchloader" + platform::executableSuffix();
}

std::string defaultDataFileName(const std::string& programFolder) { return programFolder + "BIOSTAR.MDF"; }

std::string defaultClockFilePath(const std::string& programFolder) { return programFolder + "Clocks.dat"; }

}  // namespace clockferry::settings
