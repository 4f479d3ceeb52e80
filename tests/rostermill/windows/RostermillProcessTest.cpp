// The real program, started as Clockferry's "Merge employees" starts it: "Rostermill AUTO"
// in a program folder of its own, a SQLite BioStar named by the shared registry value and
// an embedded Firebird attendance database named by HourwiseRerodidi.con. It must import
// and end by itself. --help and --version answer without a window.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(RostermillProcess, AutoImportsTheChosenDepartmentsAndEnds) {
    testing_support::TempDir dir;
    const std::string folder = dir.file("program/");
    ASSERT_TRUE(testing_support::installPrograms(folder, {"Rostermill"}));

    fixtures::BioStarFixture bioStar(dir.file("BioStar.db"));
    bioStar.addDepartment(3, "Sales");
    bioStar.addDepartment(7, "Workshop");
    bioStar.addUser({.userIdn = 1, .userId = "1", .name = "Ann Lee", .departmentIdn = 3, .customFields = {{2, "123"}}});
    bioStar.addUser({.userIdn = 2, .userId = "2", .name = "bob", .departmentIdn = 7, .customFields = {{2, "456"}}});
    bioStar.addUser({.userIdn = 3, .userId = "3", .name = "carl", .departmentIdn = 3, .customFields = {{1, "999"}}});

    const std::string registryRoot = dir.file("hklm");
    fs::create_directories(registryRoot);
    ASSERT_TRUE(common::writeConnectionString(registryRoot, bioStar.connectionString()));

    const std::string database = dir.file("data/HW.FDB");
    fs::create_directories(dir.file("data"));
    fixtures::createHourwiseDatabase(database);
    testing_support::writeHourwiseStore(
        folder, registryRoot, {.path = dir.file("data/"), .name = "HW.FDB", .user = "SYSDBA", .password = "masterkey"});
    ASSERT_TRUE(fs::exists(folder + "HourwiseRerodidi.con"));

    platform::IniFile ini(folder + "Rostermill.INI");
    ini.writeString("Departments", "Department names", "3,Sales,");
    ini.writeString("System", "Employee Number Field Name", "sFieldValue2");

    QProcess rostermill;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HKLM_ROOT", QString::fromStdString(registryRoot));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    rostermill.setProcessEnvironment(environment);
    rostermill.setWorkingDirectory(QString::fromStdString(dir.path()));
    rostermill.start(QString::fromStdString(folder + "Rostermill"), {"AUTO"});
    ASSERT_TRUE(rostermill.waitForStarted(10000));
    ASSERT_TRUE(rostermill.waitForFinished(60000)) << "Rostermill AUTO did not end by itself";
    EXPECT_EQ(rostermill.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rostermill.exitCode(), 0) << rostermill.readAllStandardError().toStdString();

    // Carl's number is in another column: read as empty, counted, not inserted.
    EXPECT_EQ(fixtures::readHourwiseRows(database, "SELECT EMP_NO, NAME, DEPARTMENT, DISCHARGE_DATE FROM EMP"),
              (fixtures::HourwiseRows{{"123", "ANN LEE", "3", "2050-12-31"}}));
    EXPECT_EQ(fixtures::readHourwiseRows(database, "SELECT BUTTON_NUMBER, BUTTON_HLDR FROM BUTTON"),
              (fixtures::HourwiseRows{{"00000123", "123"}}));
    EXPECT_EQ(fixtures::readHourwiseRows(database, "SELECT CODE, DESCRIPTION FROM DEPARTMENTS"),
              (fixtures::HourwiseRows{{"3", "SALES"}}));
    EXPECT_EQ(ini.readString("System", "Employee Number Field Name", ""), "sFieldValue2");
}

struct WordCase {
    const char* name;
    const char* argument;
    const char* begins;
};

// Test listings name the row, not its bytes.
void PrintTo(const WordCase& row, std::ostream* out) { *out << row.name; }

class RostermillWithoutWindow : public ::testing::TestWithParam<WordCase> {};

TEST_P(RostermillWithoutWindow, AnswersAndExitsWithoutADisplay) {
    QProcess rostermill;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    rostermill.setProcessEnvironment(environment);
    rostermill.start(QString::fromStdString(testing_support::builtProgram("Rostermill")), {GetParam().argument});
    ASSERT_TRUE(rostermill.waitForFinished(20000));
    EXPECT_EQ(rostermill.exitCode(), 0);
    const std::string out = rostermill.readAllStandardOutput().toStdString();
    EXPECT_EQ(out.rfind(GetParam().begins, 0), 0u) << out;
}

INSTANTIATE_TEST_SUITE_P(Words, RostermillWithoutWindow,
                         ::testing::Values(WordCase{"Help", "--help",
                                                    "The following parameters can be used with this program.\n"},
                                           WordCase{"Version", "--version", "BioStar MSSQL -> Hourwise Rerodidi V"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
