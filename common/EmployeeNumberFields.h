#pragma once
// The twenty BioStar custom-info columns that may hold the employee number.
#include <array>
#include <string>

namespace common {

inline constexpr int kEmployeeNumberFieldCount = 20;
inline constexpr const char* kDefaultEmployeeNumberField = "sFieldValue1";

struct EmployeeNumberField {
    std::string columnName;  // "sFieldValue1" .. "sFieldValue20"
    std::string label;       // "Custom Field 1" .. "Custom Field 20"
};

const std::array<EmployeeNumberField, kEmployeeNumberFieldCount>& EmployeeNumberFields();

// First index 0..19 whose column name equals the text exactly (case-sensitive), or -1.
int FindEmployeeNumberField(const std::string& columnName);

}  // namespace common
