#pragma once
// The one form in which a number from the settings (an event code, a reader number, a
// department code) may enter a BioStar statement's text: an optional "-" and 1 to 18
// decimal digits, nothing else, so that every database reads it as a whole number and no
// setting can change what the statement does.
#include <string_view>

namespace common {

constexpr bool isWholeDecimalNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace common
