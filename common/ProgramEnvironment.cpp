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

}  // namespace common
