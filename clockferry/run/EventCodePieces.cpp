/*
 * Cuts a comma-separated text from the front, one comma at a time, into a fixed table of trimmed
 * pieces.
 */
#include "clockferry/run/EventCodePieces.h"

namespace clockferry {

namespace {

// Blanks and control characters, as the settings' own trimming treats them.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string trimBlanks(const std::string& text) {
    std::string::size_type first = 0, last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

void splitEventCodes(const std::string& text, EventCodePieces& pieces) {
    for (auto& item : pieces.items) item.clear();
    pieces.count = 0;
    // The added comma closes the last piece, so "43, 44" is read as "43, 44," and yields "43" and
    // "44" with no special case for the tail.
    std::string rest = text + ",";
    std::string::size_type comma;
    while ((comma = rest.find(',')) != std::string::npos) {
        if (pieces.count < EventCodePieces::kCapacity) pieces.items[pieces.count++] = trimBlanks(rest.substr(0, comma));
        rest.erase(0, comma + 1);
    }
}

}  // namespace clockferry
