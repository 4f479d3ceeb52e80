#pragma once
// The stored form of the attendance database password: a position-wise byte shift against
// a fixed 47-byte key (a build setting). Pure functions on 8-bit bytes.
#include <array>
#include <cstdint>
#include <string>

namespace common {

inline constexpr std::size_t kScrambleKeyLength = 47;
const std::array<std::uint8_t, kScrambleKeyLength>& scrambleKey();

std::string scramblePassword(const std::string& plain);
std::string unscramblePassword(const std::string& scrambled);

// The default password in its scrambled form (a build setting).
const std::string& defaultPassword();

}  // namespace common
