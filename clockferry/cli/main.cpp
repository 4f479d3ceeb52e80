// clockferry: Clockferry's work without a window, for administrators and services.
#include "clockferry/cli/ExportCommand.h"
#include "clockferry/run/ProgramInfo.h"
#include "common/ExitStatus.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"

#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    platform::guardProcess();
    CLI::App app{"Exports BioStar door events as clock lines to the attendance product's clock file, as the "
                 "Clockferry window does, without a display.",
                 "clockferry"};
    app.set_version_flag("--version", clockferry::versionCaption());
    // Checked after the parse, so that a mistyped word is named as such rather than taken for
    // a missing one.
    app.require_subcommand(0, 1);
    app.footer(common::exitStatusHelp("export"));
    app.add_subcommand("export", "Export the clockings that are new since \"Last ID\", as Clockferry AUTO does.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return common::kExitRefusedSettings;
    }
    if (app.get_subcommands().empty()) {
        std::fputs(("A command is required\n" + app.help()).c_str(), stderr);
        return common::kExitRefusedSettings;
    }
    // Before anything is written, so that a signal never ends the program in the middle of a
    // write: a run in progress ends early and undone.
    platform::catchTerminationSignals();
    return clockferry::exportNewClockings(common::commandEnvironment("Clockferry"));
}
