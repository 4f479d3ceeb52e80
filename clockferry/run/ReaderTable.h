#pragma once
// The readers and their directions, shared by the export run and the reader setup dialog
// for the life of the process. Reader numbers are compared as exact text ("05" is not "5").
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace clockferry {

struct ReaderRec {
    std::string number;     // as written in the settings key, e.g. "542"
    std::string direction;  // as written in the settings value: "IN", "OUT", "BOTH", or other
};

class ReaderTable {
public:
    static constexpr std::size_t kCapacity = 1000;

    ReaderTable() { entries_.reserve(kCapacity); }

    // Updates the direction of the first entry with this number, or appends a new entry.
    // A new number is refused once the table holds kCapacity entries: false, nothing
    // changes. Updating a known number always works.
    bool addReader(const std::string& number, const std::string& direction);
    // The direction of the first entry with this number (even an empty one), or "IN".
    std::string findReader(std::string_view number) const;
    // The same without copying; the view stays valid until the table changes.
    std::string_view findDirection(std::string_view number) const;

    std::size_t count() const { return entries_.size(); }
    const std::vector<ReaderRec>& entries() const { return entries_; }
    // For the reader setup dialog, which edits and marks entries in place.
    ReaderRec& at(std::size_t index) { return entries_.at(index); }
    void clear() { entries_.clear(); }

private:
    std::vector<ReaderRec> entries_;
};

}  // namespace clockferry
