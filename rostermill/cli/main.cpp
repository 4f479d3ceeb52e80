// rostermill: Rostermill's work without a window, for administrators and services.
#include "common/CommandLine.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"
#include "rostermill/cli/ImportCommand.h"
#include "rostermill/run/ProgramInfo.h"

int main(int argc, char** argv) {
    platform::guardProcess();
    CLI::App app{
        "Imports BioStar's users as employees, cards and departments into the attendance database, as "
        "the Rostermill window does, without a display.",
        "rostermill"};
    app.add_subcommand("import", "Import the users of the chosen departments, as Rostermill AUTO does.");
    if (auto status = common::parseCommandLine(app, argc, argv, rostermill::versionCaption(), common::StatusListFor::Rostermill)) return *status;
    // Before anything is written; the attendance engine's own handlers are overruled when it
    // loads.
    platform::catchTerminationSignals();
    return rostermill::importStaff(common::commandEnvironment("Rostermill"));
}
