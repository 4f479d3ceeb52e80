// clockferry: Clockferry's work without a window, for administrators and services.
#include "clockferry/cli/ExportCommand.h"
#include "clockferry/run/ProgramInfo.h"
#include "common/CommandLine.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"

int main(int argc, char** argv) {
    platform::guardProcess();
    CLI::App app{
        "Exports BioStar door events as clock lines to the attendance product's clock file, as the "
        "Clockferry window does, without a display.",
        "clockferry"};
    app.add_subcommand("export", "Export the clockings that are new since \"Last ID\", as Clockferry AUTO does.");
    if (auto status = common::parseCommandLine(app, argc, argv, clockferry::versionCaption(), common::StatusListFor::Clockferry)) return *status;
    // Before anything is written, so that a signal never ends the program in the middle of a
    // write: a run in progress ends early and undone.
    platform::catchTerminationSignals();
    return clockferry::exportNewClockings(common::commandEnvironment("Clockferry"));
}
