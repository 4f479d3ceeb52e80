#pragma once
// The BioStar connection string, kept in one registry value that both programs share, in a
// protected stored form (shown masked through platform::maskConnectionStringPasswords).
#include <optional>
#include <string>

namespace common {

inline constexpr const char* kConnectionKey = "Software\\BioStar to Hourwise Rerodidi";
inline constexpr const char* kConnectionValue = "BioStar to Hourwise Rerodidi Data Connection";

// Opens the key with full access without creating it; a key that cannot be opened, a
// missing value and a sealed value that does not open all read as empty.
std::string readConnectionString(const std::string& registryRoot);

// Why readConnectionString gives the empty text, for a message naming what to fix: the key
// is missing or may not be changed by this account, the value is missing or empty, or a
// sealed value does not open with this machine's key.
std::string missingConnectionStringReason(const std::string& registryRoot);

// The key file that holds the value, for a listing that says where the string came from, or
// nothing when the key cannot be opened. Creates nothing.
std::optional<std::string> connectionStringKeyFile(const std::string& registryRoot);

// Opens the key, creating it if missing, and writes the protected form. A key that cannot
// be opened or created leaves the value unchanged and returns false (no message).
// A value that cannot be set once the key is open throws platform::RegistryError.
bool writeConnectionString(const std::string& registryRoot, const std::string& connectionString);
// The same; when the key cannot be opened or created, whyNot names its file or folder and
// the system's reason, for a window that must say why nothing was saved.
bool writeConnectionString(const std::string& registryRoot, const std::string& connectionString, std::string& whyNot);

}  // namespace common
