/*
 * Locates built programs by name and copies them to a folder, with the environment variable taking
 * precedence over the compiled-in directory.
 */
#include "tests/support/Programs.h"

#include <cstdlib>
#include <filesystem>

namespace testing_support {

std::string builtProgram(const std::string& name) {
    const char* fromEnvironment = std::getenv("CLOCKFERRY_BIN_DIR");
    return std::string(fromEnvironment ? fromEnvironment : BIN_DIR) + "/" + name;
}

bool installPrograms(const std::string& folder, const std::vector<std::string>& names) {
    namespace fs = std::filesystem;
    // All names are checked before the first copy, so a missing program leaves the folder
    // untouched.
    for (const std::string& name : names)
        if (!fs::exists(builtProgram(name))) return false;
    fs::create_directories(folder);
    for (const std::string& name : names)
        fs::copy_file(builtProgram(name), fs::path(folder) / name, fs::copy_options::overwrite_existing);
    return true;
}

}  // namespace testing_support
