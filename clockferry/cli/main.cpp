// clockferry: Clockferry's work without a window, for administrators and services.
#include "clockferry/cli/CheckCommand.h"
#include "clockferry/cli/DateArgument.h"
#include "clockferry/cli/EmployeeFieldCommand.h"
#include "clockferry/cli/EventCodesCommand.h"
#include "clockferry/cli/ExportCommand.h"
#include "clockferry/cli/ReadersCommand.h"
#include "clockferry/cli/SetConnectionCommand.h"
#include "clockferry/cli/SetLastIdCommand.h"
#include "clockferry/cli/ShowSettingsCommand.h"
#include "clockferry/cli/StatusCommand.h"
#include "clockferry/run/ProgramInfo.h"
#include "common/CommandLine.h"
#include "platform/InstalledLayout.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Refuses at parse time, with the usage and status 2, a day that is not YYYY-MM-DD.
const CLI::Validator kDate(
    [](std::string& text) -> std::string {
        // For a CLI11 validator an empty result means the value is accepted, and any other text is
        // the error shown to the user.
        return clockferry::dateArgument(text) ? std::string() : "\"" + text + "\" is not a day as YYYY-MM-DD";
    },
    "YYYY-MM-DD", "date");

// CLI11 keeps references to these fields and fills them during the parse, so the object must
// outlive it; main() holds it as a local. The command pointer is null until addExport() sets it.
struct ExportOptions {
    CLI::App* command = nullptr;
    std::string from;
    std::string to;
    bool dryRun = false;
};

void addExport(CLI::App& app, ExportOptions& options) {
    options.command = app.add_subcommand(
        "export",
        "Export the clockings that are new since \"Last ID\", as Clockferry AUTO does; with --from and --to, "
        "the clockings from 00:00:00 of the first day to 00:00:00 of the last, as the window's date selection "
        "does, \"Last ID\" untouched.");
    auto* from = options.command->add_option("--from", options.from, "First day of a date range")->check(kDate);
    auto* to = options.command->add_option("--to", options.to, "Last day of a date range")->check(kDate);
    // needs() works in one direction only, so it is called both ways: --from without --to is
    // refused, and so is --to without --from.
    from->needs(to);
    to->needs(from);
    options.command->add_flag("--dry-run", options.dryRun,
                              "Only tell what the export would write (rows, lines, the \"Last ID\" it would "
                              "store); write nothing and start nothing");
}

// Without --from the request keeps its default kind. Testing --from alone is enough, because the
// parser accepts the two days only together.
clockferry::ExportRequest exportRequestOf(const ExportOptions& options) {
    clockferry::ExportRequest request;
    if (options.from.empty()) return request;
    request.kind = clockferry::ExportKind::DateRange;
    // Dereferenced without a test because kDate has already run dateArgument() on both texts
    // during the parse. Calling this with unchecked options would break that precondition.
    request.from = *clockferry::dateArgument(options.from);
    request.to = *clockferry::dateArgument(options.to);
    return request;
}

struct ReadersOptions {
    CLI::App* command = nullptr;
    std::vector<std::string> settings;
    std::vector<std::string> removals;
};

// The values stay plain text here. The parser does not check NUMBER=DIRECTION; readers() receives
// the strings as they were typed.
void addReaders(CLI::App& app, ReadersOptions& options) {
    options.command = app.add_subcommand(
        "readers",
        "List the readers as an export sees them (number and direction, in file order); with --set and --remove, "
        "change them as the Reader setup window does, under the export lock in one write, and list them again.");
    // One value per option, so that a forgotten option name is not taken for another reader.
    options.command
        ->add_option("--set", options.settings,
                     "Add a reader or give it a new direction: NUMBER=DIRECTION, the number a whole decimal "
                     "number as BioStar gives it, the direction IN, OUT or BOTH (repeatable)")
        ->allow_extra_args(false);
    // With `--remove 5 6` the 6 is not taken as a second removal; two removals need the option
    // twice.
    options.command->add_option("--remove", options.removals, "Remove the reader of that number (repeatable)")
        ->allow_extra_args(false);
}

// The option pointer is kept beside the text because the text alone cannot tell whether --set was
// given; givenValue() asks the option.
struct EventCodesOptions {
    CLI::App* command = nullptr;
    CLI::Option* set = nullptr;
    std::string codes;
    bool toDefault = false;
};

void addEventCodes(CLI::App& app, EventCodesOptions& options) {
    options.command = app.add_subcommand(
        "event-codes",
        "Show \"Events to process\", the BioStar event codes an export takes, and whether it is the default; "
        "with --set or --default, store it under the export lock and show it again.");
    options.set = options.command->add_option(
        "--set", options.codes, "The event codes as whole decimal numbers separated by \",\" (\"43,44\")");
    auto* toDefault = options.command->add_flag(
        "--default", options.toDefault,
        "Forget the stored list, so that the default one applies (43,44,45,46,47,48,49,55,151)");
    // One call is enough, since excludes() applies in both directions, unlike needs(). It
    // guarantees that eventCodes() never gets a new list and the wish for the default together.
    options.set->excludes(toDefault);
}

// Tells an absent option from one given an empty value: absent gives nullopt, given empty gives an
// empty string, which the command can then refuse or use by its own rules.
std::optional<std::string> givenValue(const CLI::Option* option, const std::string& value) {
    return option->count() > 0 ? std::optional(value) : std::nullopt;
}

}  // namespace

// Declares all subcommands, parses once, checks the shared settings, then runs the one command
// that was parsed and returns its status. The variables bound to options live until the end of
// main(), because the parse writes into them and the dispatch reads them.
int main(int argc, char** argv) {
    platform::guardProcess();
    CLI::App app{
        "Exports BioStar door events as clock lines to the attendance product's clock file, as the "
        "Clockferry window does, without a display.",
        "clockferry"};
    ExportOptions exportOptions;
    addExport(app, exportOptions);

    // Holds the negative form of the switch; setConnection() takes the positive one, so it is
    // inverted at the call. Testing is therefore the default.
    bool noTest = false;
    auto* setConnection = app.add_subcommand(
        "set-connection",
        "Store the BioStar ODBC connection string read as one line from standard input (never from the command "
        "line), sealed where the windows read it, after opening it once.");
    setConnection->add_flag("--no-test", noTest, "Store it without opening it first");
    // A connection string typed here by mistake is refused without being echoed back.
    setConnection->allow_extras();

    // Kept as text so that setLastId() does the range check itself and answers with its own
    // message.
    std::string lastId;
    auto* setLastId = app.add_subcommand(
        "set-last-id", "Store \"Last ID\" under the export lock, after settling an unfinished export.");
    setLastId->add_option("N", lastId, "The log number of the last event exported, 0 to 4294967295")->required();

    auto* showSettings = app.add_subcommand(
        "show-settings",
        "List every setting an export reads and where it came from, passwords masked; change nothing.");

    ReadersOptions readersOptions;
    addReaders(app, readersOptions);
    EventCodesOptions eventCodesOptions;
    addEventCodes(app, eventCodesOptions);

    std::string employeeField;
    auto* employeeFieldCommand = app.add_subcommand(
        "employee-field",
        "Show the BioStar column that holds the employee number (\"Employee Number Field Name\"); with --set, "
        "store it under the export lock and show it again.");
    auto* setEmployeeField = employeeFieldCommand->add_option(
        "--set", employeeField,
        "The column: sFieldValue1 to sFieldValue20, its label Custom Field 1 to Custom Field 20, or its number 1 to "
        "20");

    bool json = false;
    auto* status = app.add_subcommand(
        "status", "Show \"Last ID\", an export in progress (its holder) and the last runs; change nothing.");
    status->add_flag("--json", json, "One JSON object instead of lines");

    bool checkJson = false;
    auto* check = app.add_subcommand(
        "check",
        "Check every setting, BioStar and the export statement, the files an export writes and Punch Loader at "
        "once, as an administrator does before the first scheduled run; change nothing.");
    check->add_flag("--json", checkJson, "One JSON object instead of lines");

    // A value here means the program is to end now with that status. An empty result means the
    // command line was accepted and the dispatch below may rely on the bound variables.
    if (auto refused =
            common::parseCommandLine(app, argc, argv, clockferry::versionCaption(), common::StatusListFor::Clockferry))
        return *refused;
    const common::ProgramEnvironment environment = common::commandEnvironment("Clockferry");
    // Stands ahead of the dispatch, so a refusal stops every command, including those that only
    // read.
    if (const auto refusal = platform::sharedSettingsRefusal(environment.programFolder)) {
        std::cerr << "clockferry: " << *refusal << "\n";
        return common::kExitFileNotWritable;
    }
    // The commands that only report are dispatched first and return before the termination signals
    // are caught.
    if (status->parsed()) return clockferry::showExportStatus(environment, json);
    if (check->parsed()) return clockferry::checkSite(environment, checkJson);
    if (showSettings->parsed()) return clockferry::showSettings(environment);
    if (setConnection->parsed()) {
        // allow_extras() let stray words through the parse, so they have to be looked for here,
        // before standard input is read.
        if (!setConnection->remaining().empty())
            return common::refuseUnexpectedSecret(*setConnection, "may hold a password", "the connection string");
        return clockferry::setConnection(environment, std::cin, !noTest);
    }
    // Before anything is written, so that a signal never ends the program in the middle of a
    // write: a run in progress ends early and undone.
    platform::catchTerminationSignals();
    if (setLastId->parsed()) return clockferry::setLastId(environment, lastId);
    if (readersOptions.command->parsed())
        return clockferry::readers(environment, readersOptions.settings, readersOptions.removals);
    // With neither --set nor --default the call gets nullopt and false, which leaves only the
    // showing.
    if (eventCodesOptions.command->parsed()) {
        return clockferry::eventCodes(environment, givenValue(eventCodesOptions.set, eventCodesOptions.codes),
                                      eventCodesOptions.toDefault);
    }
    if (employeeFieldCommand->parsed())
        return clockferry::employeeField(environment, givenValue(setEmployeeField, employeeField));
    // No parsed() test is made for export: the other subcommands have all returned above, so a new
    // subcommand needs its own return before this point or it would run an export.
    const clockferry::ExportRequest request = exportRequestOf(exportOptions);
    // The same request goes to the preview as to the real run, so a dry run covers the date range
    // as well as the new clockings.
    if (exportOptions.dryRun) return clockferry::previewExportClockings(environment, request);
    return clockferry::exportClockings(environment, request);
}
