/*
 * Gathers the folders, settings path, registry root and arguments a run works with, either from
 * the process itself or for a command standing in for a window program.
 */
#include "common/ProgramEnvironment.h"

#include "platform/InstalledLayout.h"
#include "platform/ProgramPaths.h"
#include "platform/Registry.h"

namespace common {

ProgramEnvironment processEnvironment(int argc, char** argv) {
    ProgramEnvironment environment;
    const std::string executable = platform::executablePath();
    environment.programFolder = platform::folderOf(executable);
    environment.settingsFolder = platform::settingsFolderFor(environment.programFolder);
    // Cuts the program folder off the INI path and keeps the file name: with "/opt/app/" (9
    // characters), "/opt/app/Tool.INI" leaves "Tool.INI".
    environment.settingsPath =
        environment.settingsFolder + platform::iniPathFor(executable).substr(environment.programFolder.size());
    environment.registryRoot = platform::hklmRoot();
    for (int i = 1; i < argc; ++i) environment.arguments.emplace_back(argv[i]);
    return environment;
}

ProgramEnvironment commandEnvironment(const std::string& windowProgram) {
    ProgramEnvironment environment;
    environment.programFolder = platform::programFolder();
    environment.settingsFolder = platform::settingsFolderFor(environment.programFolder);
    // Nothing is put between the parts, so the folder must bring its own trailing separator.
    environment.settingsPath = environment.settingsFolder + windowProgram + ".INI";
    environment.registryRoot = platform::hklmRoot();
    environment.arguments = {"AUTO"};
    return environment;
}

}  // namespace common
