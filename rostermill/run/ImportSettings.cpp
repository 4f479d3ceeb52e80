#include "rostermill/run/ImportSettings.h"

#include "platform/IniFile.h"

namespace rostermill {

std::string readDepartmentList(const std::string& iniPath) {
    return platform::IniFile(iniPath).readString(kDepartmentsSection, kDepartmentNamesKey, kDepartmentNamesDefault);
}

void writeDepartmentList(const std::string& iniPath, const std::string& departmentList) {
    platform::IniFile(iniPath).writeString(kDepartmentsSection, kDepartmentNamesKey, departmentList);
}

std::string readEmployeeNumberField(const std::string& iniPath) {
    return platform::IniFile(iniPath).readString(kSystemSection, kEmployeeNumberFieldKey,
                                                 common::EmployeeColumn().name());
}

void writeEmployeeNumberField(const std::string& iniPath, const common::EmployeeColumn& column) {
    platform::IniFile(iniPath).writeString(kSystemSection, kEmployeeNumberFieldKey, column.name());
}

ImportSettings readImportSettings(const std::string& iniPath) {
    platform::IniFile file(iniPath);
    ImportSettings settings;
    settings.departmentList = file.readString(kDepartmentsSection, kDepartmentNamesKey, kDepartmentNamesDefault);
    settings.employeeNumberField =
        file.readString(kSystemSection, kEmployeeNumberFieldKey, common::EmployeeColumn().name());
    file.writeString(kSystemSection, kEmployeeNumberFieldKey, settings.employeeNumberField);
    return settings;
}

}  // namespace rostermill
