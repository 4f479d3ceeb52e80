#pragma once
// Plain secrets (a database password) live in memory as briefly as they can: a copy that
// is no longer needed is wiped, not merely freed, so it does not linger in freed memory.
#include <string>

namespace platform {

// Overwrites every byte of the text with zeros (in a way the compiler may not leave out),
// then empties it.
void wipeSecret(std::string& secret) noexcept;

}  // namespace platform
