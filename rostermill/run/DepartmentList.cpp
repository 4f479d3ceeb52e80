/*
 * Converts between the stored text and the table of chosen departments. Reading takes two steps:
 * splitList cuts the text into pieces, then pairDepartments joins them two by two and decodes
 * escaped names. buildDepartmentList is the reverse; it escapes a name only when it holds the
 * separator, and marks that record by the escape character in front of its code.
 */
#include "rostermill/run/DepartmentList.h"

#include <algorithm>

namespace rostermill {

namespace {

constexpr char kEscape = '%';

// Only the separator splits a name when the list is read back; a "%" in a plain piece is
// read as it stands, so it alone needs nothing.
bool needsEscape(const std::string& name) { return name.find(kDepartmentSeparator) != std::string::npos; }

// The escape character is escaped as well, so that a name holding the characters "%2C" itself
// comes back unchanged.
std::string escapeName(const std::string& name) {
    std::string result;
    for (char c : name) {
        if (c == kEscape) {
            result += "%25";
        } else if (c == kDepartmentSeparator) {
            result += "%2C";
        } else {
            result += c;
        }
    }
    return result;
}

std::string unescapeName(const std::string& name) {
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Both characters of the code have to be there; a "%" near the end, or before other
        // characters, stays as it is.
        if (name[i] == kEscape && i + 2 < name.size()) {
            const std::string code = name.substr(i + 1, 2);
            if (code == "25") {
                result += kEscape;
                i += 2;
                continue;
            }
            if (code == "2C" || code == "2c") {
                result += kDepartmentSeparator;
                i += 2;
                continue;
            }
        }
        result += name[i];
    }
    return result;
}

}  // namespace

void splitList(PieceTable& pieces, int& pieceCount, const std::string& text, char separator) {
    for (auto& piece : pieces) piece.clear();
    pieceCount = 0;
    std::size_t start = 0;
    while (start < text.size() && pieceCount < kDepartmentTableSize) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        pieces[pieceCount++] = text.substr(start, end - start);
        // After a last piece without a separator this lands past the end and stops the loop. A
        // separator at the very end adds no empty piece, but an empty name inside, as in
        // "3,,7,Workshop,", still takes one and so keeps the pairs aligned.
        start = end + 1;
    }
}

void pairDepartments(DepartmentTable& destination, int highestDestination, int& chosenCount, const PieceTable& pieces,
                     int highestPiece, int pieceCount) {
    const int lastDestination = std::clamp(highestDestination, -1, kDepartmentTableSize - 1);
    for (int i = 0; i <= lastDestination; ++i) destination[i] = DepartmentRecord{};
    chosenCount = 0;
    // With highestPiece 999 and five pieces, five are usable, and 5 / 2 gives two records.
    const int usablePieces = std::clamp(std::min(pieceCount, highestPiece + 1), 0, kDepartmentTableSize);
    for (int k = 0; k < usablePieces / 2 && k <= lastDestination; ++k) {
        const std::string& code = pieces[2 * k];
        const std::string& name = pieces[2 * k + 1];
        if (!code.empty() && code.front() == kEscape) {
            destination[k].code = code.substr(1);
            destination[k].name = unescapeName(name);
        } else {
            destination[k].code = code;
            destination[k].name = name;
        }
        ++chosenCount;
    }
}

std::string buildDepartmentList(const DepartmentTable& records, int count) {
    std::string text;
    for (int i = 0; i < std::clamp(count, 0, kDepartmentTableSize); ++i) {
        const DepartmentRecord& record = records[i];
        if (needsEscape(record.name)) {
            // Code 12 with the name "R, 5%" becomes "%12,R%2C 5%25,".
            text += kEscape + record.code + kDepartmentSeparator + escapeName(record.name) + kDepartmentSeparator;
        } else {
            text += record.code + kDepartmentSeparator + record.name + kDepartmentSeparator;
        }
    }
    return text;
}

}  // namespace rostermill
