/*
 * Builds the name, value and source of settings and turns them into listing text. listingHeader
 * gives the opening lines, connectionStringSettingLine one line for the shared connection string,
 * and IniKeySource the source text for a key of the settings file. formatSettingLines prints the
 * list it is given, in that order.
 */
#include "common/SettingLine.h"

#include "common/BioStarConnectionString.h"
#include "common/RunHistory.h"
#include "platform/Registry.h"
#include "platform/odbc/ConnectionString.h"

namespace common {

std::string formatSettingLines(const std::vector<SettingLine>& lines) {
    std::string text;
    for (const SettingLine& line : lines) text += line.name + ": " + line.value + " (" + line.source + ")\n";
    return text;
}

std::string IniKeySource::of(const char* section, const char* key) const {
    const std::string where = "\"" + ini_.path() + "\" [" + section + "] " + key;
    // The place is named in both cases, so a reader of the listing sees where a key could be added
    // to replace the default.
    return ini_.keyExists(section, key) ? where : "default; no " + where;
}

SettingLine connectionStringSettingLine(const std::string& registryRoot) {
    const std::string connectionString = readConnectionString(registryRoot);
    // With no string to mask, the reason for its absence takes the place of the source.
    if (connectionString.empty())
        return {"BioStar connection string", "(none)", missingConnectionStringReason(registryRoot)};
    // Where no key file is known, the registry root is named instead.
    const std::string keyFile = connectionStringKeyFile(registryRoot).value_or(registryRoot);
    return {"BioStar connection string", platform::maskConnectionStringPasswords(connectionString),
            "\"" + keyFile + "\" value \"" + kConnectionValue + "\""};
}

std::vector<SettingLine> listingHeader(const ProgramEnvironment& environment) {
    const bool besideProgram = environment.stateFolder() == environment.programFolder;
    return {{"Settings file", environment.settingsPath,
             besideProgram ? "the program folder" : "the installation's settings folder"},
            {"Registry folder", environment.registryRoot, platform::hklmRootSource()},
            {"Run history", runHistoryPathFor(environment.settingsPath), "beside the settings file"}};
}

}  // namespace common
