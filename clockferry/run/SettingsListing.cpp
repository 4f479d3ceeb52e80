/*
 * Collects the settings into display lines of name, value and origin. Values come from the
 * ExportSettings readers or straight from the settings file with a default, while IniKeySource
 * supplies the origin for the same section and key. The two are separate calls, so a changed key
 * has to be changed in both. The lines keep the order in which they are added.
 */
#include "clockferry/run/SettingsListing.h"

#include "clockferry/run/ExportSettings.h"
#include "common/EmployeeNumberFields.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace clockferry {

namespace {

using namespace settings;

// Gives one line for each reader returned, without folding repeated numbers as formatReaderLines
// does, so duplicates stay visible. With no readers, a single "none" line says where they were
// looked for.
void addReaders(std::vector<common::SettingLine>& lines, const std::string& settingsPath) {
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

std::string yesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

std::vector<common::SettingLine> listExportSettings(const common::ProgramEnvironment& environment) {
    const std::string& path = environment.settingsPath;
    const common::IniKeySource source(path);
    const platform::IniFile ini(path);
    std::vector<common::SettingLine> lines = common::listingHeader(environment);
    addReaders(lines, path);
    lines.push_back({"Event codes", readEventCodes(path), source.of(kEventCodesSection, kEventsToProcessKey)});
    lines.push_back({"Card prefix", readCardPrefix(path), source.of(kInterfaceSection, kCardPrefixKey)});
    // Read as text first, so that a value lastIdFromText rejects can be shown as it stands, in
    // quotes, instead of as a number. A missing key gives "0", which is listed as 0.
    const std::string storedLastId = ini.readString(kDataFileSection, kLastIdKey, "0");
    const std::optional<std::uint32_t> lastId = lastIdFromText(storedLastId);
    lines.push_back({"Last ID",
                     lastId ? std::to_string(*lastId) : "\"" + storedLastId + "\" (not a Last ID: a run refuses it)",
                     source.of(kDataFileSection, kLastIdKey)});
    // The default depends on the state folder, so it is worked out from the environment here.
    lines.push_back({"Clock file",
                     ini.readString(kOutputFileSection, kPathKey, defaultClockFilePath(environment.stateFolder())),
                     source.of(kOutputFileSection, kPathKey)});
    lines.push_back({"Data file name",
                     ini.readString(kDataFileSection, kFileNameKey, defaultDataFileName(environment.stateFolder())),
                     source.of(kDataFileSection, kFileNameKey)});
    lines.push_back({"Delay (seconds)", std::to_string(readDelay(path)), source.of(kAutoDownloadSection, kDelayKey)});
    // Read once for the three lines that follow; the program folder is passed in along with the
    // settings path.
    const PunchLoaderSettings punchLoader = readPunchLoaderSettings(path, environment.programFolder);
    lines.push_back({"Run Punch Loader", yesNo(punchLoader.run), source.of(kInterfaceSection, kRunPunchLoaderKey)});
    lines.push_back({"Run Punch Loader minimized", yesNo(punchLoader.minimized),
                     source.of(kInterfaceSection, kRunPunchLoaderMinimizedKey)});
    lines.push_back({"Punch Loader path", punchLoader.path, source.of(kInterfaceSection, kPunchLoaderPathKey)});
    lines.push_back({"Employee number field", common::readEmployeeNumberField(ini),
                     source.of(common::kEmployeeNumberFieldSection, common::kEmployeeNumberFieldKey)});
    // This line is built from the registry root, not from the settings file, so IniKeySource has
    // no part in it.
    lines.push_back(common::connectionStringSettingLine(environment.registryRoot));
    return lines;
}

}  // namespace clockferry
