#pragma once
// The box text of a database that cannot be opened, BioStar's or the attendance
// database's: "Error opening database [" + the failure's own message + "]".
#include <string>

namespace common {

inline std::string openErrorText(const std::string& message) { return "Error opening database [" + message + "]"; }

}  // namespace common
