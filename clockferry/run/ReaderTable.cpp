/*
 * Looks readers up by scanning from the front, so the first entry with a number decides.
 */
#include "clockferry/run/ReaderTable.h"

namespace clockferry {

bool ReaderTable::addReader(const std::string& number, const std::string& direction) {
    for (auto& entry : entries_) {
        if (entry.number == number) {
            entry.direction = direction;
            return true;
        }
    }
    // Tested after the scan, so a full table still accepts a new direction for a number it knows.
    if (entries_.size() >= kCapacity) return false;
    entries_.push_back({number, direction});
    return true;
}

std::string_view ReaderTable::findDirection(std::string_view number) const {
    for (const auto& entry : entries_) {
        if (entry.number == number) return entry.direction;
    }
    // Reached only for an unknown number.
    return "IN";
}

std::string ReaderTable::findReader(std::string_view number) const { return std::string(findDirection(number)); }

}  // namespace clockferry
