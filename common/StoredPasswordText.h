#pragma once
// A scrambled password may hold any byte, but the places the connection settings store
// keeps it cannot: a line of the connection file loses NUL bytes, line breaks and blanks
// at either end, and a registry string ends at a NUL byte. A password that would not come
// back whole is stored as a marker followed by its bytes in hexadecimal; every other
// password is stored as it is, so files and keys written before read as they always did.
//
// The marker "~hex:" is five fixed bytes: a scrambled password stored as it is would
// have to begin with exactly these five bytes and continue with nothing but an even
// number of hexadecimal digits to be mistaken for the escaped form, and a password that
// does begin with the marker is itself stored escaped, so what is written reads back.
#include <string>
#include <string_view>

namespace common {

inline constexpr std::string_view kEscapedPasswordMarker = "~hex:";

// The text to write to the connection file for a scrambled password.
std::string passwordForConnectionFile(const std::string& scrambled);

// The text to write to a registry string value for a scrambled password.
std::string passwordForRegistry(const std::string& scrambled);

// The scrambled password from a stored text of either kind.
std::string passwordFromStoredText(const std::string& stored);

}  // namespace common
