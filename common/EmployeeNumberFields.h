#pragma once
// The twenty BioStar custom-info columns that may hold the employee number, and the one
// form in which such a column enters a statement.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class IniFile;
}

namespace common {

inline constexpr int kEmployeeNumberFieldCount = 20;

struct EmployeeNumberField {
    std::string columnName;  // "sFieldValue1" .. "sFieldValue20"
    std::string label;       // "Custom Field 1" .. "Custom Field 20"
};

const std::array<EmployeeNumberField, kEmployeeNumberFieldCount>& employeeNumberFields();

// First index 0..19 whose column name equals the text exactly (case-sensitive), or -1.
int findEmployeeNumberField(const std::string& columnName);

// One of the twenty columns, by construction: a statement builder that takes one can only
// ever name a column of the table. The default is the first, "sFieldValue1".
class EmployeeColumn {
public:
    EmployeeColumn() = default;
    // The column of that exact name, or nothing when the name is not one of the twenty.
    static std::optional<EmployeeColumn> named(const std::string& columnName);
    // The column at a table index 0..19, or nothing.
    static std::optional<EmployeeColumn> atIndex(int index);

    int index() const { return index_; }
    const std::string& name() const { return employeeNumberFields()[index_].columnName; }
    const std::string& label() const { return employeeNumberFields()[index_].label; }
    bool operator==(const EmployeeColumn&) const = default;

private:
    explicit EmployeeColumn(int index) : index_(index) {}
    int index_ = 0;
};

// Where each program's settings file keeps the column: "Employee Number Field Name" of
// [System], default "sFieldValue1".
inline constexpr const char* kEmployeeNumberFieldSection = "System";
inline constexpr const char* kEmployeeNumberFieldKey = "Employee Number Field Name";

// The column name as stored; the text may name no column of the twenty.
std::string readEmployeeNumberField(const platform::IniFile& ini);
std::string readEmployeeNumberField(const std::string& iniPath);
// As both runs read it at their start: written straight back as read, so that the file
// always holds the key.
std::string readAndKeepEmployeeNumberField(platform::IniFile& ini);
void writeEmployeeNumberField(const std::string& iniPath, const EmployeeColumn& column);

}  // namespace common
