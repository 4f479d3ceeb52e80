/*
 * Moves departments between the available and the chosen list of the selection dialog and turns
 * the chosen list into the stored text. fill() comes first and builds both lists from the two
 * tables; the include and exclude calls then shift items, and saveText() reads the destination
 * list. An item refers to its department by number, the position in the available table plus one,
 * so that table must outlive this object and keep its order between fill() and saveText().
 */
#include "rostermill/run/DepartmentChoice.h"

#include <algorithm>
#include <memory>

#include "platform/AsciiText.h"
#include "rostermill/run/DepartmentList.h"

namespace rostermill {

// The folded order is tried in both directions, and bytes only break a tie: "Sales" and "sales"
// are equal when folded, then "S" (83) comes before "s" (115). Bytes compare as unsigned, so that
// those above 127 come after the ASCII letters.
bool departmentNameLess(const std::string& left, const std::string& right) {
    const auto folded =
        std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
            return static_cast<unsigned char>(platform::asciiUpper(a)) <
                   static_cast<unsigned char>(platform::asciiUpper(b));
        });
    if (folded) return true;
    const auto foldedReverse =
        std::lexicographical_compare(right.begin(), right.end(), left.begin(), left.end(), [](char a, char b) {
            return static_cast<unsigned char>(platform::asciiUpper(a)) <
                   static_cast<unsigned char>(platform::asciiUpper(b));
        });
    if (foldedReverse) return false;
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    });
}

// Turning sorting off keeps the present order and only makes later items go to the end.
void DepartmentItemList::setSorted(bool sorted) {
    sorted_ = sorted;
    if (sorted_) {
        std::stable_sort(items_.begin(), items_.end(), [](const DepartmentItem& a, const DepartmentItem& b) {
            return departmentNameLess(a.name, b.name);
        });
    }
}

int DepartmentItemList::add(const std::string& name, int number) {
    DepartmentItem item{name, number, false};
    if (!sorted_) {
        items_.push_back(std::move(item));
        return count() - 1;
    }
    // After every equal name, so that equal lines keep their arrival order.
    auto place = std::upper_bound(
        items_.begin(), items_.end(), item,
        [](const DepartmentItem& a, const DepartmentItem& b) { return departmentNameLess(a.name, b.name); });
    auto index = static_cast<int>(place - items_.begin());
    items_.insert(place, std::move(item));
    return index;
}

void DepartmentItemList::remove(int index) {
    if (index >= 0 && index < count()) items_.erase(items_.begin() + index);
}

void DepartmentItemList::setSelected(int index, bool selected) {
    if (index >= 0 && index < count()) items_[static_cast<std::size_t>(index)].selected = selected;
}

bool DepartmentItemList::isSelected(int index) const {
    return index >= 0 && index < count() && items_[static_cast<std::size_t>(index)].selected;
}

DepartmentChoice::DepartmentChoice(std::span<DepartmentRecord> available, std::span<const DepartmentRecord> chosen)
    : available_(available), chosen_(chosen) {}

void DepartmentChoice::fill() {
    src_.clear();
    dst_.clear();
    // clear() keeps the sorted flag, which an earlier fill() has left on. With sorting off, add()
    // returns the arrival position for listIndex; sorted insertion would shift positions already
    // recorded.
    src_.setSorted(false);
    dst_.setSorted(false);
    for (std::size_t i = 0; i < available_.size(); ++i) {
        auto& department = available_[i];
        if (department.code.empty()) continue;
        department.listIndex = src_.add(department.name, static_cast<int>(i) + 1);
    }
    for (const auto& department : chosen_) {
        if (department.code.empty()) continue;
        const int index = findDepartment(department);
        // A stored department that is no longer available under the same code and name is passed
        // over, so the next save drops it.
        if (index < 0) continue;
        src_.setSelected(index, true);
        moveSelected(Side::Source, Side::Destination);
    }
    src_.setSorted(true);
    dst_.setSorted(true);
}

int DepartmentChoice::findDepartment(const DepartmentRecord& department) const {
    for (const auto& entry : available_) {
        if (entry.code != department.code || entry.name != department.name) continue;
        const auto& items = src_.items();
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (items[k].number - 1 == entry.listIndex) return static_cast<int>(k);
        }
    }
    return -1;
}

void DepartmentChoice::moveSelected(Side from, Side to) {
    auto& source = list(from);
    auto& destination = list(to);
    // Runs from the end, since removing item k shifts those behind it; walking forward would skip
    // the item after each removed one.
    for (int k = source.count() - 1; k >= 0; --k) {
        if (!source.isSelected(k)) continue;
        const auto item = source.items()[static_cast<std::size_t>(k)];
        destination.add(item.name, item.number);
        source.remove(k);
    }
}

int DepartmentChoice::firstSelection(Side side) const {
    const auto& items = list(side).items();
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].selected) return static_cast<int>(k);
    }
    return -1;
}

// An index of -1 or past the end selects nothing, yet the buttons are still recomputed.
void DepartmentChoice::setItem(Side side, int index) {
    auto& target = list(side);
    if (index != -1 && index < target.count()) target.setSelected(index, true);
    setButtons();
}

void DepartmentChoice::setButtons() {
    buttons_.include = buttons_.includeAll = src_.count() > 0;
    buttons_.exclude = buttons_.excludeAll = dst_.count() > 0;
}

bool DepartmentChoice::moveAndReselect(Side from, Side to) {
    // Taken before the move, which removes the selected items. When items 1 and 3 of 0 to 4 move,
    // index 1 then holds the former item 2, which becomes selected; when the only selected item
    // was the last, nothing is.
    const int first = firstSelection(from);
    moveSelected(from, to);
    if (list(from).count() == 0) return false;
    setItem(from, first);
    return true;
}

void DepartmentChoice::moveAll(Side from, Side to) {
    auto& source = list(from);
    auto& destination = list(to);
    for (const auto& item : source.items()) destination.add(item.name, item.number);
    source.clear();
}

std::string DepartmentChoice::saveText() const {
    auto records = std::make_unique<DepartmentTable>();
    int count = 0;
    for (const auto& item : dst_.items()) {
        if (count >= kDepartmentTableSize) break;
        // Numbers count from 1, so number 3 is available_[2]; the stored code and name come from
        // there, not from the item.
        if (item.number < 1 || static_cast<std::size_t>(item.number) > available_.size()) continue;
        const auto& department = available_[static_cast<std::size_t>(item.number) - 1];
        (*records)[static_cast<std::size_t>(count++)] = DepartmentRecord{department.code, department.name, 0};
    }
    return buildDepartmentList(*records, count);
}

}  // namespace rostermill
