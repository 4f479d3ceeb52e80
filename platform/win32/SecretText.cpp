/*
 * Zeroes a secret's bytes before clear(), which would make size() 0.
 */
#include "platform/SecretText.h"

#include <windows.h>

namespace platform {

void wipeSecret(std::string& secret) noexcept {
    SecureZeroMemory(secret.data(), secret.size());
    secret.clear();
}

}  // namespace platform
