/*
 * Zeroes a string's bytes while size() still counts them, then empties it.
 */
#include "platform/SecretText.h"

#include <sodium.h>

namespace platform {

void wipeSecret(std::string& secret) noexcept {
    sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace platform
