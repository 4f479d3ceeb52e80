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
#include <optional>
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

    struct CommandEnd {
        bool finished = false;  // false: still running after a minute (then killed)
        int exitCode = -1;
        std::string standardOutput;
        std::string standardError;
    };

    // The `rostermill` command run to its end, its standard input the text given, closed when
    // there is none.
    CommandEnd runCommand(const QStringList& arguments, const std::optional<std::string>& input = std::nullopt) const {
        QProcess rostermill;
        rostermill.setProcessEnvironment(testing_support::programEnvironment(registryRoot()));
        rostermill.setWorkingDirectory(QString::fromStdString(dir_.path()));
        if (input) {
            const std::string inputPath = dir_.file("standard-input");
            testing_support::writeFile(inputPath, *input);
            rostermill.setStandardInputFile(QString::fromStdString(inputPath));
            rostermill.start(QString::fromStdString(folder_ + "rostermill"), arguments);
        } else {
            rostermill.start(
                "/bin/sh", QStringList{"-c", "exec \"$0\" \"$@\" <&-", QString::fromStdString(folder_ + "rostermill")} +
                               arguments);
        }
        rostermill.waitForStarted(10000);
        CommandEnd end;
        end.finished = rostermill.waitForFinished(60000);
        if (!end.finished) {
            rostermill.kill();
            rostermill.waitForFinished(5000);
        }
        end.exitCode = rostermill.exitStatus() == QProcess::NormalExit ? rostermill.exitCode() : -1;
        end.standardOutput = rostermill.readAllStandardOutput().toStdString();
        end.standardError = rostermill.readAllStandardError().toStdString();
        return end;
    }

    // Every file under the test's folder with its bytes, and every folder: what a command that
    // changes nothing leaves as it found.
    std::map<std::string, std::string> everything() const {
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
            const std::string path = entry.path().string();
            if (path == dir_.file("standard-input")) continue;
            found[path] = entry.is_regular_file() ? testing_support::readFile(path) : "(folder)";
        }
        return found;
    }

private:
    testing_support::TempDir dir_;
    std::string folder_;
    fixtures::BioStarFixture bioStar_;
};

}  // namespace rostermill_test
