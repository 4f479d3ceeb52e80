#include "common/EmployeeNumberFields.h"

namespace common {

const std::array<EmployeeNumberField, kEmployeeNumberFieldCount>& employeeNumberFields() {
    static const auto table = [] {
        std::array<EmployeeNumberField, kEmployeeNumberFieldCount> fields;
        for (int i = 0; i < kEmployeeNumberFieldCount; ++i) {
            fields[i] = {"sFieldValue" + std::to_string(i + 1), "Custom Field " + std::to_string(i + 1)};
        }
        return fields;
    }();
    return table;
}

int findEmployeeNumberField(const std::string& columnName) {
    const auto& fields = employeeNumberFields();
    for (int i = 0; i < kEmployeeNumberFieldCount; ++i) {
        if (fields[i].columnName == columnName) return i;
    }
    return -1;
}

}  // namespace common

namespace common {

std::optional<EmployeeColumn> EmployeeColumn::named(const std::string& columnName) {
    return atIndex(findEmployeeNumberField(columnName));
}

std::optional<EmployeeColumn> EmployeeColumn::atIndex(int index) {
    if (index < 0 || index >= kEmployeeNumberFieldCount) return std::nullopt;
    return EmployeeColumn(index);
}

}  // namespace common
