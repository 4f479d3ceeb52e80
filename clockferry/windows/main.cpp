// Clockferry: the running process (its folder, settings file, registry folder, command line
// and message boxes) wired into the main window, whose event loop runs until it closes.
#include "clockferry/run/ProgramInfo.h"
#include "clockferry/windows/ClockferryEnvironment.h"
#include "clockferry/windows/MainWindow.h"
#include "ui/ProgramMain.h"

int main(int argc, char** argv) {
    return ui::runProgram<clockferry::MainWindow, clockferry::ClockferryEnvironment>(
        argc, argv, "Clockferry", clockferry::commandLineHelp(), clockferry::versionCaption(),
        {common::RunMode::Auto, common::RunMode::Timed});
}
