/*
 * Puts together the listing of import settings as rows of name, value and source. The rows start
 * with the common header, then come the values of the settings file, the attendance database and
 * the shared connection string. The helpers append to one vector, so the order of the calls is the
 * order of the listing. Values are read with the functions that write nothing back, and complaints
 * met while loading the connection store become rows instead of error boxes.
 */
#include "rostermill/run/SettingsListing.h"

#include "common/BioStarAnswerTimeout.h"
#include "common/ConnectionSettingsStore.h"
#include "common/EmployeeNumberFields.h"
#include "common/RunHistory.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "rostermill/run/AttendanceConnection.h"
#include "rostermill/run/DepartmentListing.h"
#include "rostermill/run/ImportSettings.h"

namespace rostermill {

namespace {

using Field = common::ConnectionSettingsStore::Field;

// The store's own complaints ("Could not read from ...") become a line of the listing.
class CollectedMessages : public common::MessageSink {
public:
    void showError(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

void addDepartments(std::vector<common::SettingLine>& lines, const std::string& settingsPath,
                    const std::string& source) {
    // The list is read with the same function the import run uses, so a long list appears here
    // uncut too.
    const std::vector<DepartmentLine> chosen = departmentLines({}, readDepartmentList(settingsPath));
    // An empty list still gets a row, so that the reader sees the setting was looked at and where
    // it would come from.
    if (chosen.empty()) {
        lines.push_back({"Departments", "none", source});
        return;
    }
    for (const DepartmentLine& department : chosen)
        lines.push_back({"Department " + department.code, department.name, source});
}

// Zero stands for no time limit and is spelled out, since a bare "0" could be read as giving up at
// once; 30 gives "30".
std::string answerTimeoutText(std::chrono::seconds timeout) {
    if (timeout.count() == 0) return "0 (waits as long as it takes)";
    return std::to_string(timeout.count());
}

// A protocol without a name yields a null pointer, which must not reach std::string; its number is
// shown instead, so a value of 9 without a name reads "unknown (9; an attach refuses it)".
std::string protocolText(common::Protocol protocol) {
    if (const char* name = common::protocolName(protocol)) return name;
    return "unknown (" + std::to_string(static_cast<int>(protocol)) + "; an attach refuses it)";
}

void addAttendanceDatabase(std::vector<common::SettingLine>& lines, const common::ProgramEnvironment& environment) {
    // Declared before the store that is given it, so that it is destroyed after the store.
    CollectedMessages messages;
    common::ConnectionSettingsStore store(common::StoreConfiguration::Rostermill, environment.stateFolder(),
                                          environment.registryRoot, messages);
    // Loading comes before the location and the sources are asked for, as both are taken from the
    // loaded store. LeaveAlone keeps a mere listing from creating a missing key.
    store.load(common::ConnectionSettingsStore::MissingKey::LeaveAlone);
    const AttendanceLocation location = locationOf(store);
    // With nothing stored, the location is made of defaults; the row says so, lest it pass for a
    // configured database.
    if (!store.isStored()) {
        lines.push_back({"Attendance database", "not configured; the defaults point at \"" + location.service() + "\"",
                         "no " + store.storedWhere()});
    } else {
        lines.push_back({"Attendance database", location.service(), store.storedWhere()});
    }
    for (const std::string& text : messages.texts) lines.push_back({"Attendance database store", text, "its reader"});
    lines.push_back({"Attendance protocol", protocolText(location.protocol), store.sourceOf(Field::Protocol).text});
    // The server is listed even for the Local protocol, with a note that it has no effect there.
    lines.push_back({"Attendance server", location.server,
                     store.sourceOf(Field::DatabaseServer).text +
                         (location.protocol == common::Protocol::Local ? "; unused for Local" : "")});
    // Path and name are two separate fields shown joined, hence the two sources.
    lines.push_back({"Attendance path", location.path + location.name,
                     store.sourceOf(Field::DatabasePath).text + "; " + store.sourceOf(Field::DatabaseName).text});
    lines.push_back({"Attendance user", location.user, store.sourceOf(Field::UserName).text});
    // Only the stored flag decides the text. The row of asterisks has a fixed length, so it tells
    // nothing about the password's own length.
    const common::ConnectionSettingsStore::FieldSource password = store.sourceOf(Field::Password);
    lines.push_back({"Attendance password", password.stored ? "******** (set)" : "(factory default)", password.text});
}

}  // namespace

std::vector<common::SettingLine> listImportSettings(const common::ProgramEnvironment& environment) {
    const std::string& path = environment.settingsPath;
    const common::IniKeySource source(path);
    const platform::IniFile ini(path);
    // The header rows come first; everything after this is appended below them.
    std::vector<common::SettingLine> lines = common::listingHeader(environment);
    addDepartments(lines, path, source.of(kDepartmentsSection, kDepartmentNamesKey));
    lines.push_back({"Employee number field", common::readEmployeeNumberField(ini),
                     source.of(common::kEmployeeNumberFieldSection, common::kEmployeeNumberFieldKey)});
    lines.push_back({"BioStar answer timeout (seconds)", answerTimeoutText(common::readAnswerTimeout(ini)),
                     source.of(common::kBioStarSection, common::kAnswerTimeoutKey)});
    addAttendanceDatabase(lines, environment);
    lines.push_back(common::connectionStringSettingLine(environment.registryRoot));
    return lines;
}

}  // namespace rostermill
