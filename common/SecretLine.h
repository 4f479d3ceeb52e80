#pragma once
// A secret (a password, a connection string) given to a command as one line of standard
// input, never as an argument that any account on the machine could read.
#include "platform/SecretText.h"

#include <istream>
#include <optional>

namespace common {

// The first line of the input without its line break (LF or CR LF); nothing when the input
// is closed, empty or the line is empty.
std::optional<platform::Secret> readSecretLine(std::istream& input);

}  // namespace common
