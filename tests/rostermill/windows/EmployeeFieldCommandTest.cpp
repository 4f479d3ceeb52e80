// `rostermill employee-field`: the column shown and stored in Rostermill's own settings file
// as the Employee Number Field dialog stores it, refused values leaving the file as it was,
// and an import that takes the stored column.
#include "tests/fixtures/HourwiseFixture.h"
#include "tests/rostermill/windows/RostermillDeployment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <string>

namespace {

using rostermill_test::RostermillDeployment;
using testing_support::readFile;

// Runs the deployed program as a child process and checks its exit code, its output and the
// settings file. Each test makes its own deployment, so a stored column does not leak from one
// test into another. runCommand waits for the process to end and returns everything it printed,
// and the tests then read the settings file or the attendance database directly, so the command's
// own report is not the sole evidence.
struct CommandEnd {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

CommandEnd runCommand(const RostermillDeployment& deployment, const QStringList& arguments) {
    QProcess rostermill;
    // Both display variables are emptied, so the command has to work without a graphical session.
    deployment.start(rostermill, arguments, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "rostermill");
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(rostermill.waitForFinished(60000)) << "rostermill did not end";
    return {rostermill.exitCode(), rostermill.readAllStandardOutput().toStdString(),
            rostermill.readAllStandardError().toStdString()};
}

TEST(RostermillEmployeeField, ShowsStoresAndTheImportTakesIt) {
    const RostermillDeployment deployment;
    // The ending that both reports share, naming the file, section and key.
    const std::string where = "(stored in \"" + deployment.settingsPath() + "\" [System] Employee Number Field Name)\n";
    CommandEnd end = runCommand(deployment, {"employee-field"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_EQ(end.standardOutput, "Employee number field: sFieldValue2 (Custom Field 2) " + where);

    // The label is given, but the column name is what gets stored: Custom Field 1 becomes
    // sFieldValue1.
    end = runCommand(deployment, {"employee-field", "--set", "Custom Field 1"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_EQ(end.standardOutput, "Employee number field: sFieldValue1 (Custom Field 1) " + where);
    EXPECT_EQ(platform::IniFile(deployment.settingsPath()).readString("System", "Employee Number Field Name", ""),
              "sFieldValue1");

    // Carl's number is in custom field 1, Ann's in field 2.
    end = runCommand(deployment, {"import"});
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    // With field 1 stored, Carl is imported under 999 and Ann, whose number is in field 2, is not.
    // This shows that the import reads the new setting and not the earlier sFieldValue2.
    EXPECT_EQ(fixtures::readHourwiseRows(deployment.databasePath(), "SELECT EMP_NO, NAME FROM EMP"),
              (fixtures::HourwiseRows{{"999", "CARL"}}));
}

TEST(RostermillEmployeeField, AValueThatNamesNoColumnIsRefusedAndNothingIsWritten) {
    const RostermillDeployment deployment;
    // Taken once before the loop, so every refused value is compared with the same original bytes.
    const std::string before = readFile(deployment.settingsPath());
    // 0 and 21 lie just outside the range 1 to 20, "sFieldValue" lacks its number, and "2 " shows
    // that a trailing space is not trimmed away.
    for (const char* value : {"21", "0", "", "sFieldValue", "Custom Field 21", "2 "}) {
        const CommandEnd end = runCommand(deployment, {"employee-field", "--set", value});
        EXPECT_EQ(end.exitCode, 2) << value << "\n" << end.standardError;
        EXPECT_NE(end.standardError.find("Rostermill: Error: \"" + std::string(value) +
                                         "\" is no employee number field: give sFieldValue1 to sFieldValue20, its "
                                         "label Custom Field 1 to Custom Field 20, or its number 1 to 20. The "
                                         "employee number field was not changed."),
                  std::string::npos)
            << end.standardError;
        EXPECT_EQ(readFile(deployment.settingsPath()), before);
    }
}

// A hand-edited value that the runs refuse is shown as it is, with that said.
TEST(RostermillEmployeeField, ShowsAStoredValueThatNamesNoColumn) {
    const RostermillDeployment deployment;
    // Written straight into the file, since --set would refuse this value.
    platform::IniFile(deployment.settingsPath()).writeString("System", "Employee Number Field Name", "sFieldValue0");
    const CommandEnd end = runCommand(deployment, {"employee-field"});
    // Showing a bad value is not a failure: the exit code is 0, where --set with such a value ends
    // with 2.
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    // Compares the beginning only, up to where the settings path would follow.
    EXPECT_EQ(end.standardOutput.rfind("Employee number field: \"sFieldValue0\" (none of sFieldValue1 to "
                                       "sFieldValue20: a run refuses it) (stored in \"",
                                       0),
              0u)
        << end.standardOutput;
}

}  // namespace
