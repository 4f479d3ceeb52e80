#include "rostermill/run/ImportValues.h"

namespace rostermill {

std::string cardNumberFor(const std::string& employeeNumber) {
    constexpr std::size_t kCardLength = 8;
    if (employeeNumber.size() >= kCardLength) return employeeNumber;
    return std::string(kCardLength - employeeNumber.size(), '0') + employeeNumber;
}

bool isWholeDecimalNumber(const std::string& text) {
    std::size_t start = (!text.empty() && text.front() == '-') ? 1 : 0;
    if (start == text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

}  // namespace rostermill
