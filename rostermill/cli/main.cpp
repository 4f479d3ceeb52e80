// rostermill: Rostermill's work without a window, for administrators and services.
#include "common/CommandLine.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"
#include "rostermill/cli/CheckCommand.h"
#include "rostermill/cli/ImportCommand.h"
#include "rostermill/cli/StatusCommand.h"
#include "rostermill/run/ProgramInfo.h"

int main(int argc, char** argv) {
    platform::guardProcess();
    CLI::App app{
        "Imports BioStar's users as employees, cards and departments into the attendance database, as "
        "the Rostermill window does, without a display.",
        "rostermill"};
    app.add_subcommand("import", "Import the users of the chosen departments, as Rostermill AUTO does.");
    bool json = false;
    app.add_subcommand("status",
                       "Show the attendance database, an import in progress on it, and the last runs. Changes "
                       "nothing.")
        ->add_flag("--json", json, "One JSON object instead of lines");
    bool checkJson = false;
    app.add_subcommand("check",
                       "Check the settings, BioStar and the user statement, the attendance database and its "
                       "statements and the files an import writes at once, as an administrator does before the first "
                       "scheduled run. Changes nothing.")
        ->add_flag("--json", checkJson, "One JSON object instead of lines");
    if (auto status = common::parseCommandLine(app, argc, argv, rostermill::versionCaption(),
                                               common::StatusListFor::Rostermill)) {
        return *status;
    }
    if (app.got_subcommand("check")) return rostermill::checkSite(common::commandEnvironment("Rostermill"), checkJson);
    if (app.got_subcommand("status"))
        return rostermill::showImportStatus(common::commandEnvironment("Rostermill"), json);
    // Before anything is written; the attendance engine's own handlers are overruled when it
    // loads.
    platform::catchTerminationSignals();
    return rostermill::importStaff(common::commandEnvironment("Rostermill"));
}
