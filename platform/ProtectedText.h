#pragma once
// Sealed storage for the BioStar connection string, which may carry a database password.
// The text is sealed (libsodium secretbox, random nonce) under a machine key kept in a key
// file readable by every account, the role machine-scope data protection plays on Windows.
#include <string>

namespace platform {

// The key file that belongs to a registry root: beside the key files, never one of them.
std::string machineKeyPath(const std::string& registryRoot);

// Stored form: a fixed prefix followed by base64 of nonce and ciphertext. Makes the key
// file on first use. Throws std::runtime_error when the key can be neither read nor made.
std::string protectText(const std::string& plain, const std::string& keyFile);

// Accepts the sealed form and also plain text without the prefix (returned unchanged).
// A sealed value that does not open (tampered, other machine, no key) reads as empty.
std::string unprotectText(const std::string& stored, const std::string& keyFile);

bool isProtectedForm(const std::string& stored);

}  // namespace platform
