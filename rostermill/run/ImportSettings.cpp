#include "rostermill/run/ImportSettings.h"

#include "platform/IniFile.h"

namespace rostermill {

std::string readDepartmentList(const std::string& iniPath) {
    // Read whole: a list of a few hundred departments is longer than an INI value's usual
    // 2047 characters, and a cut list would drop the last departments without a word.
    return platform::IniFile(iniPath).readWholeString(kDepartmentsSection, kDepartmentNamesKey,
                                                      kDepartmentNamesDefault);
}

void writeDepartmentList(const std::string& iniPath, const std::string& departmentList) {
    platform::IniFile(iniPath).writeString(kDepartmentsSection, kDepartmentNamesKey, departmentList);
}

ImportSettings readImportSettings(const std::string& iniPath) {
    platform::IniFile file(iniPath);
    ImportSettings settings;
    settings.departmentList = readDepartmentList(iniPath);
    settings.employeeNumberField = common::readAndKeepEmployeeNumberField(file);
    settings.answerTimeout = common::readAndKeepAnswerTimeout(file);
    return settings;
}

ImportSettings peekImportSettings(const std::string& iniPath) {
    const platform::IniFile file(iniPath);
    ImportSettings settings;
    settings.departmentList = readDepartmentList(iniPath);
    settings.employeeNumberField = common::readEmployeeNumberField(file);
    settings.answerTimeout = common::readAnswerTimeout(file);
    return settings;
}

}  // namespace rostermill
