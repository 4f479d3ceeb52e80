// rostermill: Rostermill's work without a window, for administrators and services.
#include "common/ExitStatus.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"
#include "rostermill/cli/ImportCommand.h"
#include "rostermill/run/ProgramInfo.h"

#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    platform::guardProcess();
    CLI::App app{"Imports BioStar's users as employees, cards and departments into the attendance database, as "
                 "the Rostermill window does, without a display.",
                 "rostermill"};
    app.set_version_flag("--version", rostermill::versionCaption());
    // Checked after the parse, so that a mistyped word is named as such rather than taken for
    // a missing one.
    app.require_subcommand(0, 1);
    app.footer(common::exitStatusHelp("import"));
    app.add_subcommand("import", "Import the users of the chosen departments, as Rostermill AUTO does.");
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
    // Before anything is written; the attendance engine's own handlers are overruled when it
    // loads.
    platform::catchTerminationSignals();
    return rostermill::importStaff(common::commandEnvironment("Rostermill"));
}
