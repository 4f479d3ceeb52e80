/*
 * Goes through what an import depends on and records the findings in one report, without stopping
 * at the first failure. checkImport peeks at the settings, fills a state with the chosen
 * departments and passes both on: first to the settings' own rules, then to BioStar, whose user
 * statement is prepared only if those rules accepted them. The attendance database and the files
 * to be written follow, whatever the earlier checks found. Within the attendance check, a step
 * that cannot be tried gets a skipped entry.
 */
#include "rostermill/run/ImportCheck.h"

#include "common/BioStarAnswerTimeout.h"
#include "common/BioStarCheck.h"
#include "common/ConnectionSettingsStore.h"
#include "common/EmployeeNumberFields.h"
#include "common/ExitStatus.h"
#include "platform/FileLock.h"
#include "platform/FileStatus.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdStatement.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"
#include "rostermill/run/AttendanceConnection.h"
#include "rostermill/run/AttendanceStatements.h"
#include "rostermill/run/BioStarUserQuery.h"
#include "rostermill/run/ImportLock.h"
#include "rostermill/run/ImportRun.h"
#include "rostermill/run/ImportSettings.h"
#include "rostermill/run/RostermillState.h"

#include <memory>
#include <optional>
#include <string>

namespace rostermill {

namespace {

using common::CheckReport;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string keyOf(const char* key, const char* section, const std::string& settingsPath) {
    return quoted(key) + " of [" + section + "] in " + quoted(settingsPath);
}

// Each group goes through the run's own check with the other group's value standing in as
// usable, so that one wrong group does not hide the other.
bool checkSettings(const ImportSettings& settings, const RostermillState& state, const std::string& settingsPath,
                   CheckReport& report) {
    bool usable = true;
    // The count of 0 leaves the department choice out, so a problem found here concerns the field
    // alone.
    if (auto problem = checkUserQuerySettings(settings.employeeNumberField, state.chosenDepartments, 0)) {
        report.failed("Employee number field",
                      *problem + " Choose it with the Rostermill window's employee number field, or correct " +
                          keyOf(common::kEmployeeNumberFieldKey, common::kEmployeeNumberFieldSection, settingsPath),
                      common::kExitRefusedSettings);
        usable = false;
    } else {
        report.ok("Employee number field", settings.employeeNumberField);
    }
    // A copy, because the BioStar check that follows still needs the field name as configured.
    ImportSettings departments = settings;
    departments.employeeNumberField = common::EmployeeColumn().name();
    if (auto problem = importSettingsRefusal(departments, state)) {
        report.failed("Departments",
                      *problem + " Choose them with the Rostermill window's department selection (" +
                          keyOf(kDepartmentNamesKey, kDepartmentsSection, settingsPath) + ")",
                      common::kExitRefusedSettings);
        // One refused group is enough to keep the user statement from being prepared later.
        usable = false;
    } else if (state.chosenCount == 0) {
        // Not refused: a run with no department chosen imports every user.
        report.ok("Departments", "none chosen: every BioStar user is imported");
    } else {
        report.ok("Departments", std::to_string(state.chosenCount) + " chosen");
    }
    const auto seconds = settings.answerTimeout.count();
    // Zero stands for no limit; a value of 30 is shown as "30 s". This entry has no influence on
    // the result.
    report.ok("Answer timeout", (seconds == 0 ? std::string("none: BioStar is waited for as long as it takes")
                                              : std::to_string(seconds) + " s") +
                                    " (" + common::answerTimeoutSettingText(settingsPath) + ")");
    return usable;
}

void checkBioStar(const common::ProgramEnvironment& environment, const ImportSettings& settings,
                  const RostermillState& state, bool settingsUsable, CheckReport& report) {
    // The initialisers go by position. The last one, the prepare step, starts out empty and stays
    // so when the settings were refused.
    common::BioStarCheck check{environment.registryRoot,
                               environment.settingsPath,
                               settings.answerTimeout,
                               "Database setup",
                               "correct the connection string with `clockferry set-connection` or the window's "
                               "Database setup",
                               "the import's user statement",
                               "the import reads",
                               {}};
    if (settingsUsable) {
        // Captures by reference, which holds because settings and state outlive the checkBioStar
        // call below.
        check.prepare = [&](platform::OdbcConnection& connection) {
            platform::OdbcQuery query(connection);
            // The column is dereferenced below with no test of its own. That relies on
            // checkSettings having accepted this field name, hence the settingsUsable condition.
            const auto column = common::EmployeeColumn::named(settings.employeeNumberField);
            for (const auto& line : bioStarUserQueryLines(*column, state.chosenDepartments, state.chosenCount))
                query.addLine(line);
            // Prepared and not executed, so this step fetches no users.
            query.prepare();
        };
    }
    common::checkBioStar(check, report);
}

// Every statement the run prepares, in a transaction that is rolled back: a table or column
// the database lacks is found, and nothing is written.
std::optional<std::string> statementProblem(platform::FirebirdDatabase& database) {
    // A Firebird error ends the loop and becomes the returned text, so at most one problem is
    // reported: that of the first statement to fail.
    try {
        database.startTransaction();
        for (const StatementText* text :
             {&employeeInsertText(), &employeeUpdateText(), &cardInsertText(), &departmentInsertText()}) {
            // Constructing the statement is the whole test. Each one goes out of scope before the
            // next is made and before the rollback.
            platform::FirebirdStatement statement(database, text->lines, text->parameters);
        }
        database.rollback();
    } catch (const platform::FirebirdError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

void checkAttendance(const common::ProgramEnvironment& environment, CheckReport& report) {
    const char* const setItUp = "set it up with `rostermill set-database` or the Rostermill window's Database setup";
    // Collects messages instead of showing them, so that they can go into the report entries
    // below.
    common::RecordedMessages messages;
    // A store with nothing stored would be made from its creation values by loading it.
    const common::ConnectionSettingsStore store(common::StoreConfiguration::Rostermill, environment.stateFolder(),
                                                environment.registryRoot, messages);
    // Returning here keeps loadAttendanceLocation from running on an empty store. The two
    // dependent entries are added as skipped, so the report names the same three items on each
    // path.
    if (!store.isStored()) {
        report.failed("Attendance database",
                      "not configured: neither the connection file " + quoted(store.connectionFilePath()) +
                          " is there, nor can the registry key " + store.storedWhere() + " be opened; " + setItUp,
                      common::kExitAttendanceFailed);
        report.skipped("Attendance statements", "no attendance database");
        report.skipped("Import in progress", "no attendance database");
        return;
    }
    const AttendanceLocation location =
        loadAttendanceLocation(environment.stateFolder(), environment.registryRoot, messages);
    // A store can exist and still hold its defaults; connecting with those would test a database
    // nobody chose.
    if (!location.unconfiguredIn.empty()) {
        report.failed("Attendance database",
                      "not configured: " + location.unconfiguredIn + " still holds the defaults, which point at " +
                          quoted(location.service()) + "; " + setItUp,
                      common::kExitAttendanceFailed);
        report.skipped("Attendance statements", "no attendance database");
        report.skipped("Import in progress", "no attendance database");
        return;
    }
    // Looked up before connecting, so that a running import can be named even when the database
    // does not open. The lock is asked about, not taken.
    const auto holder = platform::FileLock::currentHolder(importLockPathBeside(environment.settingsPath, location));
    platform::FirebirdDatabase database;
    if (!connectDatabase(database, location, messages)) {
        report.failed("Attendance database", messages.joined() + "; correct it with `rostermill set-database`",
                      common::kExitAttendanceFailed);
        report.skipped("Attendance statements", "the attendance database does not open");
        report.info("Import in progress", holder ? importLockRefusal(location, *holder) : "none");
        return;
    }
    report.ok("Attendance database",
              quoted(location.service()) + " opens" + (messages.empty() ? "" : " (" + messages.joined() + ")"));
    if (auto problem = statementProblem(database)) {
        report.failed(
            "Attendance statements",
            *problem + "\n(the attendance database " + quoted(location.service()) +
                "); it lacks a table or column the import writes: check that `rostermill show-settings` names the "
                "attendance database",
            common::kExitAttendanceFailed);
    } else {
        report.ok("Attendance statements", "the import's statements are prepared (nothing written)");
    }
    // The server's attachments are asked about only when the lock file shows no holder. The lock
    // lies beside the settings file, so an import started with settings in another folder does not
    // hold this one, but its connection may be listed. This must precede close, since the query
    // needs the connection.
    const auto other = holder ? holder : otherImportAttached(database);
    database.close();
    // Another import in progress is information and does not count as a failure.
    report.info("Import in progress", other ? importLockRefusal(location, *other) : "none");
}

void checkFiles(const common::ProgramEnvironment& environment, CheckReport& report) {
    const char* const whatToDo = "give the account that runs the import write access to it and its folder";
    if (const auto problem = platform::writeProblem(environment.settingsPath)) {
        report.failed("Settings file written by a run",
                      "Cannot write file " + quoted(environment.settingsPath) + ": " + *problem +
                          "; a run writes its keys back: " + whatToDo,
                      common::kExitFileNotWritable);
    } else {
        report.ok("Settings file written by a run", quoted(environment.settingsPath) + " can be written");
    }
    // The lock file's name comes from the database's location; the folder, the settings
    // file's (the one a link names), is what counts.
    const std::string lockFolder = importLockFolderBeside(environment.settingsPath);
    // The name is a sample, as real lock files carry a hash after "rostermill-import-"; it serves
    // to ask about the folder.
    if (const auto problem = platform::writeProblem(lockFolder + "rostermill-import.lock")) {
        report.failed("Lock folder",
                      "Cannot make the import lock file in " + quoted(lockFolder) + ": " + *problem + "; " + whatToDo,
                      common::kExitFileNotWritable);
    } else {
        report.ok("Lock folder", quoted(lockFolder) + " can hold the import lock file");
    }
}

}  // namespace

common::CheckReport checkImport(const common::ProgramEnvironment& environment) {
    CheckReport report("rostermill");
    // A missing file is information, while one that is there but cannot be read is a failure.
    // Either way the checks go on with what peekImportSettings returns.
    if (platform::fileKind(environment.settingsPath) == platform::FileKind::Missing) {
        report.info("Settings file", quoted(environment.settingsPath) +
                                         " is not there yet: a run imports with the defaults and writes them there");
    } else if (const auto problem = platform::readProblem(environment.settingsPath)) {
        report.failed("Settings file",
                      "Cannot read " + quoted(environment.settingsPath) + ": " + *problem +
                          "; choose the employee number field and the departments in the Rostermill window",
                      common::kExitRefusedSettings);
    }
    const ImportSettings settings = peekImportSettings(environment.settingsPath);
    auto state = std::make_unique<RostermillState>();
    // Must come before checkSettings, which reads the chosen departments and their count from the
    // state.
    chooseDepartments(settings, *state);
    // The order of these calls matters: the exit status goes by the first failure, so a settings
    // problem outranks a BioStar failure, and that one outranks the database and the files.
    const bool usable = checkSettings(settings, *state, environment.settingsPath, report);
    checkBioStar(environment, settings, *state, usable, report);
    checkAttendance(environment, report);
    checkFiles(environment, report);
    return report;
}

}  // namespace rostermill
