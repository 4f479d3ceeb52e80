#pragma once
// The pieces of a stored event code list ("43,44,45"), split at every comma into a table
// of at most 1000 texts. The table never grows beyond its capacity: pieces after the
// 1000th are dropped.
#include <array>
#include <string>

namespace clockferry {

struct EventCodePieces {
    static constexpr int kCapacity = 1000;
    std::array<std::string, kCapacity> items;
    int count = 0;
};

// One piece per comma-separated part, blanks at both ends removed; there is always one
// piece more than the text has commas (up to the capacity), so "" gives one empty piece.
void splitEventCodes(const std::string& text, EventCodePieces& pieces);

}  // namespace clockferry
