#pragma once
// How a BioStar value becomes an attendance value.
#include <string>

namespace rostermill {

// Only the ASCII letters a to z become A to Z; every other byte stays as it is, so
// accented letters in any 8-bit code page keep their case.
std::string upperCaseAscii(std::string text);

// The card number of an employee number: "0" put in front until it is 8 characters long;
// a number of 8 or more characters is used unchanged.
std::string cardNumberFor(const std::string& employeeNumber);

// An optional "-" and then one or more decimal digits, nothing else: the only form in
// which a stored department code may enter the user query.
bool isWholeDecimalNumber(const std::string& text);

}  // namespace rostermill
