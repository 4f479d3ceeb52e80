// Rostermill: the running process (its folder, settings file, registry folder, command line
// and message boxes) wired into the main window, whose event loop runs until it closes.
#include "rostermill/run/ProgramInfo.h"
#include "rostermill/windows/MainWindow.h"
#include "rostermill/windows/RostermillEnvironment.h"
#include "ui/ProgramMain.h"

int main(int argc, char** argv) {
    return ui::runProgram<rostermill::MainWindow, rostermill::RostermillEnvironment>(
        argc, argv, "Rostermill", rostermill::commandLineHelp(), rostermill::versionCaption(), {common::RunMode::Auto});
}
