#pragma once
// How a BioStar value becomes an attendance value.
#include <string>

#include "platform/AsciiText.h"

namespace rostermill {

// BioStar values are upper-cased in ASCII only.
using platform::upperCaseAscii;

// The card number of an employee number: "0" put in front until it is 8 characters long;
// a number of 8 or more characters is used unchanged.
std::string cardNumberFor(const std::string& employeeNumber);

// One BioStar user's values as the import writes them, upper-cased.
struct UserValues {
    std::string bioStarUser;  // the user's number in BioStar (nUserIdn), as BioStar gives it
    std::string employeeNumber;
    std::string name;
    std::string departmentCode;
    std::string departmentName;
};

}  // namespace rostermill
