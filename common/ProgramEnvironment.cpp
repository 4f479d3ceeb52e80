#include "common/ProgramEnvironment.h"

#include "platform/ProgramPaths.h"
#include "platform/Registry.h"

namespace common {

ProgramEnvironment processEnvironment(int argc, char** argv) {
    ProgramEnvironment environment;
    const std::string executable = platform::executablePath();
    environment.programFolder = platform::folderOf(executable);
    environment.settingsPath = platform::iniPathFor(executable);
    environment.registryRoot = platform::hklmRoot();
    for (int i = 1; i < argc; ++i) environment.arguments.emplace_back(argv[i]);
    return environment;
}

ProgramEnvironment commandEnvironment(const std::string& windowProgram) {
    ProgramEnvironment environment;
    environment.programFolder = platform::programFolder();
    environment.settingsPath = environment.programFolder + windowProgram + ".INI";
    environment.registryRoot = platform::hklmRoot();
    environment.arguments = {"AUTO"};
    return environment;
}

}  // namespace common
