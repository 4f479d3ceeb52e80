/*
 * Goes through what an export needs and collects the findings in a CheckReport. checkExport reads
 * the run settings once and hands them to the group checks in a fixed order; a failure ends its
 * own group only, so the later groups still report. The setting groups are first judged apart,
 * then put together in statementSettings, whose result lets the BioStar check prepare both export
 * statements. Failures reported here carry an exit status, so the order of the calls also decides
 * which failure comes first.
 */
#include "clockferry/run/ExportCheck.h"

#include "clockferry/run/EventQuery.h"
#include "clockferry/run/ExportJournal.h"
#include "clockferry/run/ExportRun.h"
#include "clockferry/run/ExportSettings.h"
#include "clockferry/run/ReaderTable.h"
#include "common/BioStarAnswerTimeout.h"
#include "common/BioStarCheck.h"
#include "common/ExitStatus.h"
#include "platform/FileLock.h"
#include "platform/FileStatus.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/OdbcQuery.h"

#include <optional>
#include <string>
#include <vector>

namespace clockferry {

namespace {

using common::CheckReport;

constexpr const char* kShowSettings = "`clockferry show-settings` lists every setting with its file and key";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string keyOf(const char* key, const char* section, const std::string& settingsPath) {
    return quoted(key) + " of [" + section + "] in " + quoted(settingsPath);
}

void checkSettingsFile(const common::ProgramEnvironment& environment, CheckReport& report) {
    if (const auto problem = platform::readProblem(environment.settingsPath)) {
        report.failed("Settings file",
                      "Cannot read " + quoted(environment.settingsPath) + ": " + *problem +
                          "; a run would find no reader. Set up the program in the Clockferry window",
                      common::kExitRefusedSettings);
        return;
    }
    report.ok("Settings file", quoted(environment.settingsPath) + " is readable");
}

// The refusal text comes ready-made with the settings, so only the file and the helpful commands
// are added. The ok line shows just "Last ID", because the codes themselves are examined and shown
// by checkEventCodes.
void checkStoredValues(const ExportRunSettings& settings, const std::string& settingsPath, CheckReport& report) {
    if (!settings.refusal.empty()) {
        report.failed("Last ID and event code list",
                      settings.refusal + " Correct it in " + quoted(settingsPath) +
                          " (`clockferry set-last-id N` stores \"Last ID\"; " + kShowSettings + ")",
                      common::kExitRefusedSettings);
        return;
    }
    report.ok("Last ID and event code list", "Last ID " + std::to_string(settings.lastId));
}

// Each group goes through the run's own check with the other groups' values left out or
// standing in as usable, so that one wrong group does not hide the next.
void checkReaders(const ExportRunSettings& settings, const std::string& settingsPath, CheckReport& report) {
    const std::string where =
        "; set them up with `clockferry readers --set NUMBER=IN|OUT|BOTH` or the Clockferry window's Setup > Reader "
        "setup ([" +
        std::string(settings::kReadersSection) + "] of " + quoted(settingsPath) + ")";
    // Asked first because an empty set of readers passes checkEventQuerySettings: with no numbers,
    // its loop finds nothing to refuse.
    if (hasNoReader(settings.readers)) {
        report.failed("Readers", noReaderText() + where, common::kExitRefusedSettings);
        return;
    }
    std::vector<std::string> numbers;
    ReaderTable readers;
    // A full table is only remembered here, so that all numbers are still collected and a
    // malformed number is reported ahead of the table's limit.
    bool full = false;
    for (const ReaderSetting& reader : settings.readers) {
        if (!readers.addReader(reader.number, reader.direction)) full = true;
        numbers.push_back(reader.number);
    }
    const EventQueryCheck check = checkEventQuerySettings("", numbers, common::EmployeeColumn().name());
    if (!check.settings) {
        report.failed("Readers", check.refusal + where, common::kExitRefusedSettings);
        return;
    }
    if (full) {
        report.failed("Readers", readerTableFullText() + where, common::kExitRefusedSettings);
        return;
    }
    // The list shown is the one that would enter the statement, so readers 1 and 2 appear as "2
    // readers set up: 1,2".
    report.ok("Readers", std::to_string(readers.count()) + (readers.count() == 1 ? " reader" : " readers") +
                             " set up: " + check.settings->readerList);
}

void checkEventCodes(const ExportRunSettings& settings, const std::string& settingsPath, CheckReport& report) {
    const EventQueryCheck check = checkEventQuerySettings(settings.eventCodes, {}, common::EmployeeColumn().name());
    if (!check.settings) {
        report.failed("Event codes",
                      check.refusal +
                          " Store them with `clockferry event-codes --set CODES` (or `--default`), or tick them "
                          "with the window's Setup > Event Codes (" +
                          keyOf(settings::kEventsToProcessKey, settings::kEventCodesSection, settingsPath) + ")",
                      common::kExitRefusedSettings);
        return;
    }
    report.ok("Event codes", settings.eventCodes);
}

void checkEmployeeColumn(const ExportRunSettings& settings, const std::string& settingsPath, CheckReport& report) {
    const EventQueryCheck check = checkEventQuerySettings("", {}, settings.employeeColumnName);
    if (!check.settings) {
        report.failed("Employee number field",
                      check.refusal + " Choose it in the Clockferry window, or correct " +
                          keyOf(common::kEmployeeNumberFieldKey, common::kEmployeeNumberFieldSection, settingsPath),
                      common::kExitRefusedSettings);
        return;
    }
    report.ok("Employee number field", settings.employeeColumnName);
}

// This topic cannot fail: whatever number the settings hold is reported, with 0 taken as waiting
// without limit, and the text names where the value is set.
void checkAnswerTimeout(const ExportRunSettings& settings, const std::string& settingsPath, CheckReport& report) {
    const auto seconds = settings.answerTimeout.count();
    report.ok("Answer timeout", (seconds == 0 ? std::string("none: BioStar is waited for as long as it takes")
                                              : std::to_string(seconds) + " s") +
                                    " (" + common::answerTimeoutSettingText(settingsPath) + ")");
}

// The settings the statement is made of, when every group passed.
std::optional<EventQuerySettings> statementSettings(const ExportRunSettings& settings) {
    // These conditions mirror the group checks and must be kept in step with them: settings that
    // fail there have to give nullopt here, otherwise a statement would be prepared from values
    // the report has just refused.
    if (!settings.refusal.empty() || hasNoReader(settings.readers)) return std::nullopt;
    std::vector<std::string> numbers;
    ReaderTable readers;
    for (const ReaderSetting& reader : settings.readers) {
        if (!readers.addReader(reader.number, reader.direction)) return std::nullopt;
        numbers.push_back(reader.number);
    }
    return checkEventQuerySettings(settings.eventCodes, numbers, settings.employeeColumnName).settings;
}

// The statements of both kinds of export prepared, never run.
void checkBioStar(const common::ProgramEnvironment& environment, const ExportRunSettings& settings,
                  CheckReport& report) {
    common::BioStarCheck check{environment.registryRoot,
                               environment.settingsPath,
                               settings.answerTimeout,
                               "System setup",
                               std::string("correct the connection string with `clockferry set-connection` (") +
                                   kShowSettings + ", passwords masked)",
                               "the export's statement",
                               "the export reads",
                               {}};
    // Without a usable statement no prepare step is assigned, but common::checkBioStar is called
    // all the same.
    if (const std::optional<EventQuerySettings> statement = statementSettings(settings)) {
        // The lambda keeps its own copy of the statement settings: the optional ends with this if
        // block, before common::checkBioStar is called with the lambda, so a capture by reference
        // would dangle.
        check.prepare = [statement](platform::OdbcConnection& connection) {
            for (const ExportKind kind : {ExportKind::NewClockings, ExportKind::DateRange}) {
                platform::OdbcQuery query(connection);
                for (const std::string& line : eventQueryLines(kind, *statement)) query.addLine(line);
                // Zero is enough for each value because the query is prepared and not run. All
                // three names are set for both kinds, although the NewClockings text holds only
                // the LASTID marker and the DateRange text only FromDate and ToDate.
                query.setParameter(std::string(kLastIdParameter.name), 0);
                query.setParameter(std::string(kFromDateParameter.name), 0);
                query.setParameter(std::string(kToDateParameter.name), 0);
                query.prepare();
            }
        };
    }
    common::checkBioStar(check, report);
}

// Stops at the first path that cannot be written, so a group gives one failure at most; the ok
// line appears only when every path passed, and lists them all.
void checkWritable(const char* name, const std::vector<std::string>& paths, const std::string& whatToDo,
                   CheckReport& report) {
    for (const std::string& path : paths) {
        if (const auto problem = platform::writeProblem(path)) {
            report.failed(name, cannotWriteFileText(path, *problem) + "; " + whatToDo, common::kExitFileNotWritable);
            return;
        }
    }
    std::string detail;
    for (const std::string& path : paths) detail += (detail.empty() ? "" : ", ") + quoted(path);
    report.ok(name, detail + " can be written");
}

void checkFiles(const common::ProgramEnvironment& environment, const ExportRunSettings& settings, CheckReport& report) {
    // With no path there is nothing to test for writing, so the topic is marked as skipped and
    // adds no second failure for settings that were already refused.
    if (settings.clockFilePath.empty()) {
        report.skipped("Clock file", "the settings are refused above");
    } else {
        checkWritable("Clock file", {settings.clockFilePath},
                      "set " + keyOf(settings::kPathKey, settings::kOutputFileSection, environment.settingsPath) +
                          " to a file this account may write, in a folder that exists",
                      report);
    }
    // The lock and journal paths are worked out from the settings path, so a change of the
    // settings location moves all three files that are tested here.
    checkWritable(
        "Settings, lock and journal files",
        {environment.settingsPath, runLockPathFor(environment.settingsPath), journalPathFor(environment.settingsPath)},
        "a run stores \"Last ID\" there: give the account that runs the export write access to the file "
        "and its folder",
        report);
}

void checkPunchLoader(const common::ProgramEnvironment& environment, CheckReport& report) {
    const PunchLoaderSettings punchLoader =
        readPunchLoaderSettings(environment.settingsPath, environment.programFolder);
    // While the launch is turned off its path is not looked at, so a wrong path shows up only once
    // the key is on.
    if (!punchLoader.run) {
        report.ok("Punch Loader",
                  "not started after a run (" +
                      keyOf(settings::kRunPunchLoaderKey, settings::kInterfaceSection, environment.settingsPath) +
                      " is off)");
        return;
    }
    if (const auto problem = platform::runProblem(punchLoader.path)) {
        report.failed("Punch Loader",
                      "Cannot start " + quoted(punchLoader.path) + ": " + *problem + "; set " +
                          keyOf(settings::kPunchLoaderPathKey, settings::kInterfaceSection, environment.settingsPath) +
                          " to the program, or turn " + quoted(settings::kRunPunchLoaderKey) + " off",
                      common::kExitFailed);
        return;
    }
    report.ok("Punch Loader", quoted(punchLoader.path) + " can be started");
}

// A journal beside a held lock belongs to the export in progress and is not called unfinished; a
// journal without a holder is what a stopped run left. Both lines are information only and add no
// failure, since the next run settles such a journal itself.
void reportEarlierRuns(const common::ProgramEnvironment& environment, CheckReport& report) {
    const auto holder = platform::FileLock::currentHolder(runLockPathFor(environment.settingsPath));
    const bool journalLeft =
        platform::fileKind(journalPathFor(environment.settingsPath)) != platform::FileKind::Missing;
    if (journalLeft && !holder)
        report.info("Unfinished export", "an export that stopped left its journal; the next run settles it first");
    else
        report.info("Unfinished export", "none");
    report.info("Export in progress", holder ? *holder : "none");
}

}  // namespace

common::CheckReport checkExport(const common::ProgramEnvironment& environment) {
    CheckReport report("clockferry");
    checkSettingsFile(environment, report);
    // Read once and shared, so that the setting groups and the statement built from them rest on
    // the same values. This happens even when the file check above failed; the later checks then
    // judge whatever was returned.
    const ExportRunSettings settings = peekExportRunSettings(environment.settingsPath, environment.stateFolder());
    checkStoredValues(settings, environment.settingsPath, report);
    checkReaders(settings, environment.settingsPath, report);
    checkEventCodes(settings, environment.settingsPath, report);
    checkEmployeeColumn(settings, environment.settingsPath, report);
    checkAnswerTimeout(settings, environment.settingsPath, report);
    // Placed after the setting groups so that a wrong setting is recorded ahead of a BioStar
    // failure that may follow from it.
    checkBioStar(environment, settings, report);
    checkFiles(environment, settings, report);
    checkPunchLoader(environment, report);
    reportEarlierRuns(environment, report);
    return report;
}

}  // namespace clockferry
