// rostermill: Rostermill's work without a window, for administrators and services.
#include "common/CommandLine.h"
#include "common/ConnectionSettingsStore.h"
#include "platform/InstalledLayout.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"
#include "rostermill/cli/CheckCommand.h"
#include "rostermill/cli/DepartmentsCommand.h"
#include "rostermill/cli/EmployeeFieldCommand.h"
#include "rostermill/cli/ImportCommand.h"
#include "rostermill/cli/SetDatabaseCommand.h"
#include "rostermill/cli/ShowSettingsCommand.h"
#include "rostermill/cli/StatusCommand.h"
#include "rostermill/run/ProgramInfo.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

// Looks a name up by its position in ProtocolNames, and the position becomes the enum value, so
// that array has to keep the enum's order. The comparison is exact: "TCPIP" is found, "tcpip" is
// not and gives nullopt.
std::optional<common::Protocol> protocolNamed(const std::string& text) {
    for (std::uint8_t code = 0; code < std::size(common::ProtocolNames); ++code) {
        if (text == common::ProtocolNames[code]) return static_cast<common::Protocol>(code);
    }
    return std::nullopt;
}

// Refuses at parse time, with the usage and status 2, a protocol the store has no number for.
const CLI::Validator kProtocol(
    [](std::string& text) -> std::string {
        // CLI11 takes an empty result as accepted and any other text as the reason for refusing.
        return protocolNamed(text) ? std::string() : "\"" + text + "\" is not Local, TCPIP or NetBeui";
    },
    "Local|TCPIP|NetBeui", "protocol");

// The places CLI11 writes to while parsing. It keeps references to these members, so the object
// has to stay where it is from addSetDatabase until the parse is over. Protocol, server name and
// the test flag are kept outside the request because each needs converting, which requestOf does
// afterwards.
struct SetDatabaseOptions {
    CLI::App* command = nullptr;
    CLI::Option* server = nullptr;
    std::string protocol;
    std::string serverName;
    bool noTest = false;
    rostermill::DatabaseRequest request;
};

// Only declares the options; their values arrive when main parses the command line. That a server
// is needed for TCPIP and NetBeui is not enforced here, as it depends on another option:
// setDatabase checks it.
void addSetDatabase(CLI::App& app, SetDatabaseOptions& options) {
    options.command = app.add_subcommand(
        "set-database",
        "Store where the attendance database is and who attaches to it, where the window and imports read it "
        "(the connection file beside the program when it exists, else the registry key), after attaching once. "
        "The password is read as one line from standard input (never from the command line) and stored "
        "scrambled.");
    options.command->add_option("--protocol", options.protocol, "How the database is reached")
        ->required()
        ->check(kProtocol);
    options.server = options.command->add_option("--server", options.serverName,
                                                 "The database server's host (required unless Local)");
    options.command->add_option("--path", options.request.path, "The database file's full path on its server")
        ->required();
    options.command->add_option("--user", options.request.user, "The user that attaches")->required();
    options.command->add_flag("--keep-password", options.request.keepPassword,
                              "Keep the stored password; standard input is not read");
    options.command->add_flag("--no-test", options.noTest, "Store the settings without attaching first");
    // A password typed here by mistake is refused without being echoed back.
    options.command->allow_extras();
}

// Call this only after a parse that used set-database: the protocol is dereferenced unchecked,
// which holds because the option is required and kProtocol accepted its text.
rostermill::DatabaseRequest requestOf(const SetDatabaseOptions& options) {
    rostermill::DatabaseRequest request = options.request;
    request.protocol = *protocolNamed(options.protocol);
    request.test = !options.noTest;
    // Left unset when --server was not given, so that setDatabase can tell a missing option from a
    // given name.
    if (options.server->count() > 0) request.server = options.serverName;
    return request;
}

}  // namespace

// Declares the subcommands, parses, and then hands over to one command whose result is the exit
// status. The order of the tests after the parse matters: the commands that only read come first,
// then the refusal of stray set-database arguments, then signal handling, then the commands that
// may write, with the import as the last resort.
int main(int argc, char** argv) {
    platform::guardProcess();
    CLI::App app{
        "Imports BioStar's users as employees, cards and departments into the attendance database, as "
        "the Rostermill window does, without a display.",
        "rostermill"};
    // The import subcommand's pointer is not kept, since import is what remains when no other
    // command matched; this flag alone selects the preview.
    bool dryRun = false;
    app.add_subcommand("import", "Import the users of the chosen departments, as Rostermill AUTO does.")
        ->add_flag("--dry-run", dryRun,
                   "Tell what the import would add, find already there or see refused, and write nothing");
    bool json = false;
    auto* status = app.add_subcommand(
        "status", "Show the attendance database, an import in progress on it, and the last runs. Changes nothing.");
    status->add_flag("--json", json, "One JSON object instead of lines");
    bool checkJson = false;
    auto* check = app.add_subcommand(
        "check",
        "Check the settings, BioStar and the user statement, the attendance database and its statements and the "
        "files an import writes at once, as an administrator does before the first scheduled run. Changes nothing.");
    check->add_flag("--json", checkJson, "One JSON object instead of lines");
    auto* showSettings = app.add_subcommand(
        "show-settings",
        "List every setting an import reads and where it came from, passwords masked; change nothing.");
    SetDatabaseOptions setDatabase;
    addSetDatabase(app, setDatabase);
    std::string codes;
    auto* departments = app.add_subcommand(
        "departments",
        "List BioStar's departments, the chosen ones (those an import takes) marked with \"*\"; with --set, "
        "choose the departments as the window's Departments dialog does.");
    auto* set = departments->add_option(
        "--set", codes,
        "The codes of the departments to choose, comma-separated (\"3,7\"), or \"none\" to choose none");

    std::string employeeField;
    auto* employeeFieldCommand = app.add_subcommand(
        "employee-field",
        "Show the BioStar column that holds the employee number (\"Employee Number Field Name\"); with --set, "
        "store it and show it again.");
    auto* setEmployeeField = employeeFieldCommand->add_option(
        "--set", employeeField,
        "The column: sFieldValue1 to sFieldValue20, its label Custom Field 1 to Custom Field 20, or its number 1 to "
        "20");

    // A value here is the exit status to end with, before the environment is set up or a command
    // has run.
    if (auto refused = common::parseCommandLine(app, argc, argv, rostermill::versionCaption(),
                                                common::StatusListFor::Rostermill)) {
        return *refused;
    }
    const common::ProgramEnvironment environment = common::commandEnvironment("Rostermill");
    // Asked ahead of every command, the reading ones included. A refusal goes to standard error
    // and ends with the status for a file that cannot be written.
    if (const auto refusal = platform::sharedSettingsRefusal(environment.programFolder)) {
        std::cerr << "rostermill: " << *refusal << "\n";
        return common::kExitFileNotWritable;
    }
    // These three change nothing, so they return before the termination signals are caught for the
    // commands below.
    if (check->parsed()) return rostermill::checkSite(environment, checkJson);
    if (status->parsed()) return rostermill::showImportStatus(environment, json);
    if (showSettings->parsed()) return rostermill::showSettings(environment);
    // allow_extras() keeps unmatched arguments in remaining() instead of failing the parse. In
    // `--user importer secret` the option takes "importer" and "secret" is left over, which ends
    // the command here before standard input is read or anything is stored.
    if (setDatabase.command->parsed() && !setDatabase.command->remaining().empty())
        return common::refuseUnexpectedSecret(*setDatabase.command, "may be a password", "the password");
    // Before anything is written; the attendance engine's own handlers are overruled when it
    // loads.
    platform::catchTerminationSignals();
    // count() separates a plain `employee-field`, which shows the column, from one with --set,
    // which stores it. The text could not tell them apart, as it starts out empty. The departments
    // command below uses the same test.
    if (employeeFieldCommand->parsed()) {
        return rostermill::employeeField(environment,
                                         setEmployeeField->count() > 0 ? std::optional(employeeField) : std::nullopt);
    }
    if (setDatabase.command->parsed()) return rostermill::setDatabase(environment, requestOf(setDatabase), std::cin);
    if (departments->parsed())
        return rostermill::showOrSetDepartments(environment, set->count() > 0 ? std::optional(codes) : std::nullopt);
    // What gets past the tests above ends in a preview or a real import, so a new subcommand needs
    // its own return before this line.
    if (dryRun) return rostermill::previewImportStaff(environment);
    return rostermill::importStaff(environment);
}
