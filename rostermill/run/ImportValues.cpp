/*
 * Pads an employee number with leading zeros into a card number: "1234" gets 8 - 4 = 4 zeros and
 * becomes "00001234".
 */
#include "rostermill/run/ImportValues.h"

namespace rostermill {

std::string cardNumberFor(const std::string& employeeNumber) {
    constexpr std::size_t kCardLength = 8;
    // Leaving here for long numbers also keeps the unsigned subtraction below from wrapping round
    // to a huge count.
    if (employeeNumber.size() >= kCardLength) return employeeNumber;
    return std::string(kCardLength - employeeNumber.size(), '0') + employeeNumber;
}

}  // namespace rostermill
