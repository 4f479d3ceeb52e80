#pragma once
// One line of a settings listing (`clockferry show-settings`, `rostermill show-settings`):
// a setting, the value a run would take and where it came from, so that both programs list
// their settings alike. Nothing here writes: no key is written back, no registry key or
// machine key is made.
#include "common/ProgramEnvironment.h"
#include "platform/IniFile.h"

#include <string>
#include <vector>

namespace common {

struct SettingLine {
    std::string name;    // "Last ID", "Reader 542"
    std::string value;   // as the run would take it; passwords masked
    std::string source;  // "Clockferry.INI [Data File] Last ID", "default (...)"
};

// "name: value (source)" one setting a line.
std::string formatSettingLines(const std::vector<SettingLine>& lines);

// Where a key of a settings file comes from: the file, section and key, or the default.
class IniKeySource {
public:
    explicit IniKeySource(const std::string& settingsPath) : ini_(settingsPath) {}
    std::string of(const char* section, const char* key) const;

private:
    platform::IniFile ini_;
};

// The lines every listing starts with: the settings file, the registry folder and where it
// was taken from, and the run history beside the settings file.
std::vector<SettingLine> listingHeader(const ProgramEnvironment& environment);

// The shared BioStar connection string, its passwords masked, and the key file it came from
// (or why there is none).
SettingLine connectionStringSettingLine(const std::string& registryRoot);

}  // namespace common
