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

bool writeConnectionString(const std::string& registryRoot, const std::string& connectionString) {
    std::string whyNot;
    return writeConnectionString(registryRoot, connectionString, whyNot);
}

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
