#include "clockferry/run/SettingsListing.h"

#include "clockferry/run/ExportSettings.h"
#include "common/BioStarConnectionString.h"
#include "common/EmployeeNumberFields.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/odbc/ConnectionString.h"

namespace clockferry {

namespace {

using namespace settings;

// Where a key of the settings file comes from: the file and key, or the default.
class KeySource {
public:
    explicit KeySource(const std::string& settingsPath) : ini_(settingsPath) {}

    std::string of(const char* section, const char* key) const {
        const std::string where = "\"" + ini_.path() + "\" [" + section + "] " + key;
        return ini_.keyExists(section, key) ? where : "default; no " + where;
    }

private:
    platform::IniFile ini_;
};

void addReaders(std::vector<SettingLine>& lines, const std::string& settingsPath) {
    const std::vector<ReaderSetting> readers = readReaders(settingsPath);
    const std::string where = "\"" + settingsPath + "\" [" + kReadersSection + "]";
    if (readers.empty()) {
        lines.push_back({"Readers", "none", "no reader in " + where});
        return;
    }
    for (const ReaderSetting& reader : readers) {
        lines.push_back({"Reader " + reader.number, reader.direction.empty() ? "(no direction)" : reader.direction,
                         where + " " + reader.number});
    }
}

void addConnectionString(std::vector<SettingLine>& lines, const std::string& registryRoot) {
    const std::string connectionString = common::readConnectionString(registryRoot);
    if (connectionString.empty()) {
        lines.push_back({"BioStar connection string", "(none)", common::missingConnectionStringReason(registryRoot)});
        return;
    }
    const std::string keyFile = common::connectionStringKeyFile(registryRoot).value_or(registryRoot);
    lines.push_back({"BioStar connection string", platform::maskConnectionStringPasswords(connectionString),
                     "\"" + keyFile + "\" value \"" + common::kConnectionValue + "\""});
}

std::string yesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

std::vector<SettingLine> listExportSettings(const common::ProgramEnvironment& environment) {
    const std::string& path = environment.settingsPath;
    const KeySource source(path);
    const platform::IniFile ini(path);
    std::vector<SettingLine> lines;
    lines.push_back({"Settings file", path, "the program folder"});
    lines.push_back({"Registry folder", environment.registryRoot, platform::hklmRootSource()});
    addReaders(lines, path);
    lines.push_back({"Event codes", readEventCodes(path), source.of(kEventCodesSection, kEventsToProcessKey)});
    lines.push_back({"Card prefix", readCardPrefix(path), source.of(kInterfaceSection, kCardPrefixKey)});
    const std::string storedLastId = ini.readString(kDataFileSection, kLastIdKey, "0");
    const std::optional<std::uint32_t> lastId = lastIdFromText(storedLastId);
    lines.push_back({"Last ID",
                     lastId ? std::to_string(*lastId) : "\"" + storedLastId + "\" (not a Last ID: a run refuses it)",
                     source.of(kDataFileSection, kLastIdKey)});
    lines.push_back({"Clock file",
                     ini.readString(kOutputFileSection, kPathKey, defaultClockFilePath(environment.programFolder)),
                     source.of(kOutputFileSection, kPathKey)});
    lines.push_back({"Data file name",
                     ini.readString(kDataFileSection, kFileNameKey, defaultDataFileName(environment.programFolder)),
                     source.of(kDataFileSection, kFileNameKey)});
    lines.push_back({"Delay (seconds)", std::to_string(readDelay(path)), source.of(kAutoDownloadSection, kDelayKey)});
    const PunchLoaderSettings punchLoader = readPunchLoaderSettings(path, environment.programFolder);
    lines.push_back({"Run Punch Loader", yesNo(punchLoader.run), source.of(kInterfaceSection, kRunPunchLoaderKey)});
    lines.push_back({"Run Punch Loader minimized", yesNo(punchLoader.minimized),
                     source.of(kInterfaceSection, kRunPunchLoaderMinimizedKey)});
    lines.push_back({"Punch Loader path", punchLoader.path, source.of(kInterfaceSection, kPunchLoaderPathKey)});
    lines.push_back({"Employee number field", common::readEmployeeNumberField(ini),
                     source.of(common::kEmployeeNumberFieldSection, common::kEmployeeNumberFieldKey)});
    addConnectionString(lines, environment.registryRoot);
    return lines;
}

std::string formatSettingLines(const std::vector<SettingLine>& lines) {
    std::string text;
    for (const SettingLine& line : lines) text += line.name + ": " + line.value + " (" + line.source + ")\n";
    return text;
}

}  // namespace clockferry
