#pragma once
// The real Rostermill in a program folder of a test's own: a SQLite BioStar with three users
// (two in Sales with an employee number in custom field 2), the sealed connection string in
// a registry folder, an embedded Firebird attendance database named by
// HourwiseRerodidi.con, and settings choosing Sales and field 2; the window program and the
// `rostermill` command side by side, each run as a separate process.
#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "rostermill/run/ImportLock.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <map>
#include <string>

namespace rostermill_test {

class RostermillDeployment {
public:
    RostermillDeployment() : folder_(dir_.file("program/")), bioStar_(dir_.file("BioStar.db")) {
        testing_support::installPrograms(folder_, {"Rostermill", "rostermill"});
        bioStar_.addDepartment(3, "Sales");
        bioStar_.addDepartment(7, "Workshop");
        bioStar_.addUser(
            {.userIdn = 1, .userId = "1", .name = "Ann Lee", .departmentIdn = 3, .customFields = {{2, "123"}}});
        bioStar_.addUser(
            {.userIdn = 2, .userId = "2", .name = "bob", .departmentIdn = 7, .customFields = {{2, "456"}}});
        bioStar_.addUser(
            {.userIdn = 3, .userId = "3", .name = "carl", .departmentIdn = 3, .customFields = {{1, "999"}}});
        std::filesystem::create_directories(registryRoot());
        common::writeConnectionString(registryRoot(), bioStar_.connectionString());
        std::filesystem::create_directories(dir_.file("data"));
        fixtures::createHourwiseDatabase(databasePath());
        testing_support::writeHourwiseStore(
            folder_, registryRoot(),
            {.path = dir_.file("data/"), .name = "HW.FDB", .user = "SYSDBA", .password = "masterkey"});
        platform::IniFile ini(settingsPath());
        ini.writeString("Departments", "Department names", "3,Sales,");
        ini.writeString("System", "Employee Number Field Name", "sFieldValue2");
    }

    const std::string& folder() const { return folder_; }
    std::string settingsPath() const { return folder_ + "Rostermill.INI"; }
    std::string registryRoot() const { return dir_.file("hklm"); }
    std::string databasePath() const { return dir_.file("data/HW.FDB"); }
    fixtures::BioStarFixture& bioStar() { return bioStar_; }

    void start(QProcess& rostermill, const QStringList& arguments,
               const std::map<std::string, std::string>& environment = {},
               const std::string& program = "Rostermill") const {
        rostermill.setProcessEnvironment(testing_support::programEnvironment(registryRoot(), environment));
        rostermill.setWorkingDirectory(QString::fromStdString(dir_.path()));
        rostermill.start(QString::fromStdString(folder_ + program), arguments);
        rostermill.waitForStarted(10000);
    }

private:
    testing_support::TempDir dir_;
    std::string folder_;
    fixtures::BioStarFixture bioStar_;
};

}  // namespace rostermill_test
