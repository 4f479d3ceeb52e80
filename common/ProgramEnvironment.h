#pragma once
// What a program takes from the process it runs in: its folder, its settings file, the
// folder standing for HKEY_LOCAL_MACHINE and its command line. main() fills it from the
// running process; tests give a temporary folder of their own. The runs take it as it is,
// and each program's windows extend it with what only windows need.
#include "common/RunMode.h"

#include <string>
#include <vector>

namespace common {

struct ProgramEnvironment {
    std::string programFolder;           // with its trailing separator
    std::string settingsPath;            // the program's INI file
    std::string registryRoot;            // the folder standing for HKEY_LOCAL_MACHINE
    std::vector<std::string> arguments;  // the command line after the program name
    std::string settingsFolder;          // with its separator; empty: the program folder

    RunMode runMode() const { return runModeOf(arguments); }
    // Where settings and state are kept (the connection file, the clock file's and the
    // error file's default folder): the installation's settings folder, or the program's.
    const std::string& stateFolder() const { return settingsFolder.empty() ? programFolder : settingsFolder; }
};

// The environment of the running process: the executable's folder, its INI file (in the
// installation's settings folder, or beside it), the registry folder and the arguments
// after argv[0].
ProgramEnvironment processEnvironment(int argc, char** argv);

// The environment of a command-line program that does a window program's work unattended:
// the folder of the running executable, the window program's settings file (windowProgram
// + ".INI", shared with the window, in the same folder as the window's), the registry
// folder, and the AUTO run
// mode, whose run the command carries out.
ProgramEnvironment commandEnvironment(const std::string& windowProgram);

}  // namespace common
