/*
 * Keeps the BioStar connection string in one registry value, protected with the machine key.
 * Reading and writing both derive the path of that key from registryRoot, so a string has to be
 * read under the root it was stored with. A missing or unreadable value reads as an empty string,
 * and missingConnectionStringReason then repeats the steps to tell which one failed.
 */
#include "common/BioStarConnectionString.h"

#include <stdexcept>

#include "platform/ProtectedText.h"
#include "platform/Registry.h"

namespace common {

std::string readConnectionString(const std::string& registryRoot) {
    auto key = platform::RegistryKey::open(registryRoot, kConnectionKey, false);
    if (!key) return {};
    platform::RegistryValue<std::string> stored;
    try {
        stored = key->readString(kConnectionValue);
    } catch (const platform::RegistryError&) {
        return {};
    }
    if (!stored.ok()) return {};
    return platform::unprotectText(stored.value, platform::machineKeyPath(registryRoot));
}

std::string missingConnectionStringReason(const std::string& registryRoot) {
    std::string problem;
    auto key = platform::RegistryKey::open(registryRoot, kConnectionKey, false, problem);
    // Both programs open the key for writing, so a key this account may not change reads as
    // missing too.
    if (!key) {
        // The two cases are told apart by the wording of problem, so this search depends on the
        // text RegistryKey::open gives for an absent key.
        if (problem.find("does not exist") != std::string::npos)
            return "no BioStar connection string is stored (" + problem + ")";
        return "no BioStar connection string can be read: " + problem;
    }
    const auto stored = key->readString(kConnectionValue);
    if (!stored.ok()) {
        if (auto line = key->unreadableLineNaming(kConnectionValue)) {
            return "no BioStar connection string can be read from \"" + key->filePath() + "\": its line " +
                   std::to_string(*line) +
                   " is not a value line (between the quotes a \\ is written \\\\ and a \" is written \\\")";
        }
    }
    if (!stored.ok() || stored.value.empty())
        return "no BioStar connection string is stored in \"" + key->filePath() + "\"";
    // Reached by elimination: the key opened and its value is not empty, so after an empty read
    // the step left is unprotecting it. The answer holds only when readConnectionString has just
    // returned an empty string.
    return "the BioStar connection string stored in \"" + key->filePath() + "\" does not open with the machine key \"" +
           platform::machineKeyPath(registryRoot) + "\"";
}

std::optional<std::string> connectionStringKeyFile(const std::string& registryRoot) {
    auto key = platform::RegistryKey::open(registryRoot, kConnectionKey, false);
    if (!key) return std::nullopt;
    return key->filePath();
}

bool writeConnectionString(const std::string& registryRoot, const std::string& connectionString) {
    std::string whyNot;
    return writeConnectionString(registryRoot, connectionString, whyNot);
}

// False means the key did not open, with the reason in whyNot; a failure to protect the text
// throws RegistryError instead, before the value is written.
bool writeConnectionString(const std::string& registryRoot, const std::string& connectionString, std::string& whyNot) {
    auto key = platform::RegistryKey::open(registryRoot, kConnectionKey, true, whyNot);
    if (!key) return false;
    std::string stored;
    try {
        stored = platform::protectText(connectionString, platform::machineKeyPath(registryRoot));
    } catch (const std::runtime_error& error) {
        // Never fall back to the plain form: the string may carry a password.
        throw platform::RegistryError(error.what());
    }
    key->writeString(kConnectionValue, stored);
    return true;
}

}  // namespace common
