// rostermill: Rostermill's work without a window, for administrators and services.
#include "common/CommandLine.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"
#include "rostermill/cli/EmployeeFieldCommand.h"
#include "rostermill/cli/ImportCommand.h"
#include "rostermill/cli/StatusCommand.h"
#include "rostermill/run/ProgramInfo.h"

#include <optional>
#include <string>

int main(int argc, char** argv) {
    platform::guardProcess();
    CLI::App app{
        "Imports BioStar's users as employees, cards and departments into the attendance database, as "
        "the Rostermill window does, without a display.",
        "rostermill"};
    bool dryRun = false;
    app.add_subcommand("import", "Import the users of the chosen departments, as Rostermill AUTO does.")
        ->add_flag("--dry-run", dryRun,
                   "Tell what the import would add, find already there or see refused, and write nothing");
    bool json = false;
    app.add_subcommand("status",
                       "Show the attendance database, an import in progress on it, and the last runs. Changes "
                       "nothing.")
        ->add_flag("--json", json, "One JSON object instead of lines");
    std::string employeeField;
    auto* employeeFieldCommand = app.add_subcommand(
        "employee-field",
        "Show the BioStar column that holds the employee number (\"Employee Number Field Name\"); with --set, "
        "store it and show it again.");
    auto* setEmployeeField = employeeFieldCommand->add_option(
        "--set", employeeField,
        "The column: sFieldValue1 to sFieldValue20, its label Custom Field 1 to Custom Field 20, or its number 1 to "
        "20");
    if (auto status = common::parseCommandLine(app, argc, argv, rostermill::versionCaption(),
                                               common::StatusListFor::Rostermill)) {
        return *status;
    }
    if (app.got_subcommand("status"))
        return rostermill::showImportStatus(common::commandEnvironment("Rostermill"), json);
    // Before anything is written; the attendance engine's own handlers are overruled when it
    // loads.
    platform::catchTerminationSignals();
    if (employeeFieldCommand->parsed()) {
        return rostermill::employeeField(common::commandEnvironment("Rostermill"),
                                         setEmployeeField->count() > 0 ? std::optional(employeeField) : std::nullopt);
    }
    if (dryRun) return rostermill::previewImportStaff(common::commandEnvironment("Rostermill"));
    return rostermill::importStaff(common::commandEnvironment("Rostermill"));
}
