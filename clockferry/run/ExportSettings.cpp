/*
 * Turns the settings file into typed values and back: small named functions each open it for one
 * setting or group, while the run's settings are gathered in one pass over a single open file. The
 * run's reading has two entrances that share one reader, so both give the same values and
 * refusals; one stops there, the other also writes the values back unless "Last ID" was refused. A
 * bad "Last ID" or an empty event code list is reported as text in the result rather than thrown,
 * so a caller has to look at the refusal before using the rest.
 */
#include "clockferry/run/ExportSettings.h"

#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"

#include <limits>

namespace clockferry {

namespace settings {

// The parts are joined as they stand, so the folder must end in its separator: "/opt/cf" would
// give "/opt/cfPunchloader".
std::string defaultPunchLoaderPath(const std::string& programFolder) {
    return programFolder + "Punchloader" + platform::executableSuffix();
}

std::string defaultDataFileName(const std::string& stateFolder) { return stateFolder + "BIOSTAR.MDF"; }

std::string defaultClockFilePath(const std::string& stateFolder) { return stateFolder + "Clocks.dat"; }

}  // namespace settings

using namespace settings;

namespace {

// Splits at the first "=" alone, so "5=In=Out" gives number "5" and direction "In=Out". A line
// without "=" is kept whole as a number with an empty direction instead of being dropped, which
// lets callers see it. Duplicates stay in the list.
std::vector<ReaderSetting> readersOf(const platform::IniFile& ini) {
    std::vector<ReaderSetting> readers;
    for (const std::string& line : ini.readSectionLines(kReadersSection)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            readers.push_back({line, {}});
        else
            readers.push_back({line.substr(0, equals), line.substr(equals + 1)});
    }
    return readers;
}

// Guards the 32-bit range and nothing narrower: 3000000000 becomes 3600, but 5 comes back as 5
// although it lies below the setup dialog's minimum, and so does a negative value.
std::int64_t delayFromSetting(std::int64_t stored) {
    if (stored < std::numeric_limits<std::int32_t>::min() || stored > std::numeric_limits<std::int32_t>::max()) {
        return kDefaultDelaySeconds;
    }
    return stored;
}

PunchLoaderSettings punchLoaderOf(const platform::IniFile& ini, const std::string& programFolder) {
    // The values fill the structure by position, so their order must match its fields: run,
    // minimized, path.
    return {ini.readBool(kInterfaceSection, kRunPunchLoaderKey, false),
            ini.readBool(kInterfaceSection, kRunPunchLoaderMinimizedKey, false),
            ini.readString(kInterfaceSection, kPunchLoaderPathKey, defaultPunchLoaderPath(programFolder))};
}

}  // namespace

std::vector<ReaderSetting> readReaders(const std::string& settingsPath) {
    return readersOf(platform::IniFile(settingsPath));
}

void writeReaders(const std::string& settingsPath, const std::vector<ReaderSetting>& readers) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const ReaderSetting& reader : readers) {
        if (!reader.number.empty()) entries.emplace_back(reader.number, reader.direction);
    }
    platform::IniFile(settingsPath).replaceSection(kReadersSection, entries);
}

std::string readerNumberProblem(const std::string& number, const std::vector<std::string>& others) {
    const std::string refused = "Reader number \"" + number + "\" cannot be saved: ";
    // This check comes first because the comparison below makes sense just for text that can be a
    // key at all.
    if (auto problem = platform::iniKeyProblem(number)) return refused + "a key of the settings file " + *problem + ".";
    for (const std::string& other : others) {
        // Exact equality is tested first so that a reader being edited does not clash with itself;
        // what remains are different texts that name the same key, as "a1" and "A1" do.
        if (other != number && platform::sameIniKey(other, number))
            return refused + "the settings file would read it as reader \"" + other + "\".";
    }
    return {};
}

PunchLoaderSettings readPunchLoaderSettings(const std::string& settingsPath, const std::string& programFolder) {
    return punchLoaderOf(platform::IniFile(settingsPath), programFolder);
}

PunchLoaderSettings loadPunchLoaderSettingsAtStart(const std::string& settingsPath, const std::string& programFolder) {
    platform::IniFile ini(settingsPath);
    const PunchLoaderSettings punchLoader = punchLoaderOf(ini, programFolder);
    // Writing back turns a default into stored text: once the default path is in the file, a later
    // change of program folder no longer alters it. The minimized flag is not written here.
    ini.writeBool(kInterfaceSection, kRunPunchLoaderKey, punchLoader.run);
    ini.writeString(kInterfaceSection, kPunchLoaderPathKey, punchLoader.path);
    return punchLoader;
}

void writePunchLoaderSettings(const std::string& settingsPath, const PunchLoaderSettings& punchLoader) {
    platform::IniFile ini(settingsPath);
    ini.writeBool(kInterfaceSection, kRunPunchLoaderKey, punchLoader.run);
    ini.writeBool(kInterfaceSection, kRunPunchLoaderMinimizedKey, punchLoader.minimized);
    ini.writeString(kInterfaceSection, kPunchLoaderPathKey, punchLoader.path);
}

std::string readCardPrefix(const std::string& settingsPath) {
    return platform::IniFile(settingsPath).readString(kInterfaceSection, kCardPrefixKey, "");
}

void writeCardPrefix(const std::string& settingsPath, const std::string& prefix) {
    platform::IniFile(settingsPath).writeString(kInterfaceSection, kCardPrefixKey, prefix);
}

std::int64_t readDelay(const std::string& settingsPath) {
    return delayFromSetting(
        platform::IniFile(settingsPath).readInteger(kAutoDownloadSection, kDelayKey, kDefaultDelaySeconds));
}

void writeDelay(const std::string& settingsPath, std::int64_t seconds) {
    // Stored without a range check; a value beyond 32 bits would be read back as the default.
    platform::IniFile(settingsPath).writeInteger(kAutoDownloadSection, kDelayKey, seconds);
}

std::string readEventCodes(const std::string& settingsPath) {
    return platform::IniFile(settingsPath).readString(kEventCodesSection, kEventsToProcessKey, kDefaultEventsToProcess);
}

void writeEventCodes(const std::string& settingsPath, const std::string& codes) {
    platform::IniFile(settingsPath).writeString(kEventCodesSection, kEventsToProcessKey, codes);
}

void forgetEventCodes(const std::string& settingsPath) {
    // Removing the key is not the same as storing an empty text, which reads as an empty list and
    // makes the run refuse.
    platform::IniFile(settingsPath).deleteKey(kEventCodesSection, kEventsToProcessKey);
}

std::optional<std::uint32_t> lastIdFromText(const std::string& stored) {
    std::int64_t value = 0;
    if (!platform::parseIniInteger(stored, value)) return std::nullopt;
    // The value is parsed into 64 bits so that both ends can be tested before narrowing:
    // 4294967295 passes, while 4294967296 and -2147483649 give nothing.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    // The conversion wraps modulo 2^32, so -1 becomes 4294967295 and -2147483648 becomes
    // 2147483648.
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> readLastId(const std::string& settingsPath) {
    return lastIdFromText(platform::IniFile(settingsPath).readString(kDataFileSection, kLastIdKey, "0"));
}

void writeLastId(const std::string& settingsPath, std::uint32_t lastId) {
    platform::IniFile(settingsPath).writeInteger(kDataFileSection, kLastIdKey, lastId);
}

namespace {

// The run's settings as stored; lastIdRead tells whether "Last ID" could be read, since a
// refused one ends the reading there.
ExportRunSettings runSettingsOf(const platform::IniFile& ini, const std::string& stateFolder, bool& lastIdRead) {
    ExportRunSettings run;
    lastIdRead = false;
    run.readers = readersOf(ini);
    run.cardPrefix = ini.readString(kInterfaceSection, kCardPrefixKey, "");
    // Read as text rather than as a number, so that a refusal can quote exactly what is stored.
    const std::string storedLastId = ini.readString(kDataFileSection, kLastIdKey, "0");
    const std::optional<std::uint32_t> lastId = lastIdFromText(storedLastId);
    if (!lastId) {
        // The last ID keeps its initial 0 in this case, which must not be taken for a real
        // starting point.
        run.refusal = std::string("The setting \"") + kLastIdKey + "\" holds \"" + storedLastId +
                      "\": it must be a whole number within 32 bits, the log number of the last event "
                      "exported. Nothing was exported.";
    } else {
        lastIdRead = true;
        run.lastId = *lastId;
    }
    // The other values are read all the same, so that a check can look at each of them.
    run.clockFilePath = ini.readString(kOutputFileSection, kPathKey, defaultClockFilePath(stateFolder));
    run.delaySeconds = delayFromSetting(ini.readInteger(kAutoDownloadSection, kDelayKey, kDefaultDelaySeconds));
    run.answerTimeout = common::readAnswerTimeout(ini);
    run.eventCodes = ini.readString(kEventCodesSection, kEventsToProcessKey, kDefaultEventsToProcess);
    run.employeeColumnName = common::readEmployeeNumberField(ini);
    // The second condition keeps an earlier "Last ID" refusal from being overwritten.
    if (run.eventCodes.empty() && run.refusal.empty()) {
        run.refusal = std::string("The setting \"") + kEventsToProcessKey +
                      "\" holds \"\": with no event code no clocking could be exported; tick the event codes "
                      "with Setup > Event Codes. Nothing was exported.";
    }
    return run;
}

}  // namespace

ExportRunSettings peekExportRunSettings(const std::string& settingsPath, const std::string& stateFolder) {
    bool lastIdRead = false;
    // The flag matters just for writing back, so it is dropped here; the refusal text still tells
    // the caller about a bad "Last ID".
    return runSettingsOf(platform::IniFile(settingsPath), stateFolder, lastIdRead);
}

ExportRunSettings readExportRunSettings(const std::string& settingsPath, const std::string& stateFolder) {
    platform::IniFile ini(settingsPath);
    bool lastIdRead = false;
    ExportRunSettings run = runSettingsOf(ini, stateFolder, lastIdRead);
    // A refused "Last ID" stays in the file as it was, for someone to see and mend.
    if (!lastIdRead) return run;
    // The run's settings have no field for this name; it is read solely to be stored again,
    // default included.
    const std::string dataFileName = ini.readString(kDataFileSection, kFileNameKey, defaultDataFileName(stateFolder));
    ini.writeString(kOutputFileSection, kPathKey, run.clockFilePath);
    ini.writeString(kDataFileSection, kFileNameKey, dataFileName);
    // An empty event code list does not prevent these writes, since "Last ID" itself was readable.
    // A value stored as -1 is handed over in its unsigned form, 4294967295.
    ini.writeInteger(kDataFileSection, kLastIdKey, run.lastId);
    // An out-of-range delay was already replaced by the default, so the file now receives 3600 in
    // its place.
    ini.writeInteger(kAutoDownloadSection, kDelayKey, run.delaySeconds);
    common::readAndKeepAnswerTimeout(ini);
    common::readAndKeepEmployeeNumberField(ini);
    return run;
}

}  // namespace clockferry
