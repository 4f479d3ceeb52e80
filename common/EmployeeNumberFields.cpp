/*
 * Keeps the table of selectable columns and moves the chosen one in and out of the settings file.
 * Lookups by name and by index both end in EmployeeColumn::atIndex, which does the range check.
 * Reading yields plain text that may match no column, whereas writing takes an EmployeeColumn.
 */
#include "common/EmployeeNumberFields.h"

#include "platform/IniFile.h"

namespace common {

const std::array<EmployeeNumberField, kEmployeeNumberFieldCount>& employeeNumberFields() {
    // Built once, at the first call; later calls return the same array, so the references that
    // name() and label() hand out stay valid.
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
    // An unknown name arrives as -1, which atIndex turns into nothing.
    return atIndex(findEmployeeNumberField(columnName));
}

std::optional<EmployeeColumn> EmployeeColumn::atIndex(int index) {
    // name() and label() index the table unchecked and rely on this test.
    if (index < 0 || index >= kEmployeeNumberFieldCount) return std::nullopt;
    return EmployeeColumn(index);
}

std::string readEmployeeNumberField(const platform::IniFile& ini) {
    return ini.readString(kEmployeeNumberFieldSection, kEmployeeNumberFieldKey, EmployeeColumn().name());
}

std::string readEmployeeNumberField(const std::string& iniPath) {
    return readEmployeeNumberField(platform::IniFile(iniPath));
}

std::string readAndKeepEmployeeNumberField(platform::IniFile& ini) {
    std::string name = readEmployeeNumberField(ini);
    // A missing key is stored as "sFieldValue1"; a text that names no column goes back unchanged.
    ini.writeString(kEmployeeNumberFieldSection, kEmployeeNumberFieldKey, name);
    return name;
}

void writeEmployeeNumberField(const std::string& iniPath, const EmployeeColumn& column) {
    platform::IniFile(iniPath).writeString(kEmployeeNumberFieldSection, kEmployeeNumberFieldKey, column.name());
}

}  // namespace common
