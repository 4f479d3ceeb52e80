#pragma once
// The two lists of the department selection dialog and every move between them, kept
// apart from the widgets so that the rules (which item goes where, which buttons are
// live, what Save stores) are plain code. The dialog mirrors this state on screen and
// copies the user's selection in before each move.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rostermill/run/DepartmentRecord.h"

namespace rostermill {

// One line of either list: the department's name and its position in the available
// table counting from 1, which it keeps wherever it moves.
struct DepartmentItem {
    std::string name;
    int number = 0;
    bool selected = false;
};

class DepartmentItemList {
public:
    const std::vector<DepartmentItem>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    bool sorted() const { return sorted_; }

    // Switching sorting on puts the present items in order; later additions go to their
    // place. Equal names keep the order in which they came.
    void setSorted(bool sorted);
    // Returns the index the new item got.
    int add(const std::string& name, int number);
    void remove(int index);
    void clear() { items_.clear(); }
    void setSelected(int index, bool selected);
    bool isSelected(int index) const;

private:
    std::vector<DepartmentItem> items_;
    bool sorted_ = false;
};

// Case-insensitive for the ASCII letters, as a sorted list box orders its lines; lines
// equal that way fall back to their bytes.
bool departmentNameLess(const std::string& left, const std::string& right);

struct DepartmentButtons {
    bool include = true;
    bool includeAll = true;
    bool exclude = false;
    bool excludeAll = false;
};

class DepartmentChoice {
public:
    enum class Side { Source, Destination };

    // Works on the program-wide tables: fills ListIndex of the available departments,
    // reads the chosen ones.
    DepartmentChoice(std::span<DepartmentRecord> available, std::span<const DepartmentRecord> chosen);

    const DepartmentItemList& srcList() const { return src_; }
    const DepartmentItemList& dstList() const { return dst_; }
    DepartmentItemList& list(Side side) { return side == Side::Source ? src_ : dst_; }
    const DepartmentItemList& list(Side side) const { return side == Side::Source ? src_ : dst_; }
    const DepartmentButtons& buttons() const { return buttons_; }

    // Fills both lists: every available department, the stored choice moved across, then
    // both lists sorted.
    void fill();
    // Index in the source list of the item that belongs to a chosen department, or -1.
    int findDepartment(const DepartmentRecord& department) const;
    void moveSelected(Side from, Side to);
    int firstSelection(Side side) const;
    // Selects the item at index when there is one, then recomputes the buttons. The
    // dialog gives the list the keyboard focus first.
    void setItem(Side side, int index);
    void setButtons();

    // Both return true when they went through setItem on the list they moved from, which
    // then takes the keyboard focus.
    bool includeSelected() { return moveAndReselect(Side::Source, Side::Destination); }
    bool excludeSelected() { return moveAndReselect(Side::Destination, Side::Source); }
    void includeAll() { moveAll(Side::Source, Side::Destination); }
    void excludeAll() { moveAll(Side::Destination, Side::Source); }

    // The department list text of the chosen list, in its order, in the stored form of
    // rostermill/DepartmentList.h (code, ",", name, "," for every department).
    std::string saveText() const;

private:
    bool moveAndReselect(Side from, Side to);
    void moveAll(Side from, Side to);

    std::span<DepartmentRecord> available_;
    std::span<const DepartmentRecord> chosen_;
    DepartmentItemList src_;
    DepartmentItemList dst_;
    DepartmentButtons buttons_;
};

}  // namespace rostermill
