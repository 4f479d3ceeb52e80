// Both command-line programs as an administrator types them: every word and option answered
// at once with its status and a first line that says what happened; nothing waits for input
// it did not ask for.
#include "tests/support/Programs.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <ostream>
#include <string>

namespace {

// Runs the two command-line programs once for each row of a table and compares the exit status and
// the beginning of what they print. A row passes from the table into the parameterised test, which
// gives the program an empty or a closed standard input, so that one wrongly asking for input
// cannot be kept alive by a terminal. In the table, status 0 belongs to help and version texts and
// status 2 to command lines or input that are refused. A separate test at the end starts the two
// window programs with an unusable code page and expects the same status 2.
struct CommandLineCase {
    // Used both as the test's name and as the row's text in failures, so it must be unique in the
    // table and hold only letters, digits and underscores.
    const char* name;
    const char* program;  // as built, in the build's bin folder
    QStringList arguments;
    int exitCode;
    const char* firstLine;     // the start of the first line on standard output or, failing that, error
    // Empty and closed differ for the program: an empty input reports its end on the first read,
    // while on a closed one the read itself fails. Last in the struct and with a default, so that
    // only the rows about closed input need to name it.
    bool inputClosed = false;  // started with standard input closed (else empty)
};
// Without this GoogleTest would have no readable form for the struct and would dump its bytes. It
// is found through the type of its argument and therefore has to stay in this namespace.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own: each row gets a fresh object and starts its own process, so the rows
// can run in any order or singly.
class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Starts the program, waits for its end, then checks how it ended, that no typed secret came back,
// and how its message begins. Only the wait stops the test; the later checks all run, so one
// failure can show a wrong status together with the text that explains it.
TEST_P(CommandLine, AnswersAtOnceWithItsStatus) {
    const CommandLineCase& c = GetParam();
    QProcess process;
    // Must be set before the start. The null device gives end of file at once, so a command that
    // does read its input, such as set-connection, sees an empty text and does not wait.
    process.setStandardInputFile(QProcess::nullDevice());
    const QString program = QString::fromStdString(testing_support::builtProgram(c.program));
    // QProcess has no setting for a closed standard input, so a shell closes it with "<&-". The
    // program becomes $0 and the arguments "$@", which passes them on unchanged, without a second
    // round of quoting. With exec the program replaces the shell, so the exit status read below is
    // the program's own.
    if (c.inputClosed)
        process.start("/bin/sh", QStringList{"-c", "exec \"$0\" \"$@\" <&-", program} + c.arguments);
    else
        process.start(program, c.arguments);
    // Five seconds is the limit for "at once". A program that could not be started fails here too.
    // When the test returns early, the QProcess destructor kills a child that is still running.
    ASSERT_TRUE(process.waitForFinished(5000)) << "still running after 5 s";
    // Read after the end of the process: QProcess has collected both streams by then, so the texts
    // are complete.
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string error = process.readAllStandardError().toStdString();
    // A crash would leave an exit code without meaning, so a normal exit is demanded beside the
    // number.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode) << out << error;
    // A connection string typed as an argument by mistake is never echoed back.
    EXPECT_EQ((out + error).find("PWD=secret"), std::string::npos) << out << error;
    // Standard error counts only when standard output is empty. A refusal that also printed
    // something to standard output would therefore be judged by that output, and a program that
    // printed nothing at all fails, because no row has an empty first line.
    const std::string& shown = out.empty() ? error : out;
    // A backwards search from position 0 can succeed only at the very start, so a message with
    // anything in front of it fails, while whatever follows the expected words is left open. That
    // lets a row stop before a version number or the rest of a sentence.
    EXPECT_EQ(shown.rfind(c.firstLine, 0), 0u) << shown;
}

// Several values sit just past a limit. 2010-02-29 has the right shape, but 2010 is no leap year.
// 4294967296 is 2 to the power 32, one more than 32 bits can hold. "+5" would fit as a number and
// is refused for its sign, "12x" for what follows the digits. In "3,x" the message names only the
// part "x". Empty and closed input must give the same message for set-connection. A new subcommand
// needs rows for its help, an unknown option and a missing value, as its neighbours have.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLine,
    ::testing::Values(
        CommandLineCase{"ClockferryHelp", "clockferry", {"--help"}, 0, "Exports BioStar door events"},
        CommandLineCase{"ClockferryVersion", "clockferry", {"--version"}, 0, "BioStar -> Hourwise Rerodidi V"},
        CommandLineCase{"ClockferryExportHelp", "clockferry", {"export", "--help"}, 0, "Export the clockings"},
        CommandLineCase{"ClockferryNothing", "clockferry", {}, 2, "A command is required"},
        CommandLineCase{"ClockferryUnknownWord", "clockferry", {"exprot"}, 2, "The following argument"},
        CommandLineCase{"ClockferryUnknownOption", "clockferry", {"--bogus"}, 2, "The following argument"},
        CommandLineCase{
            "ClockferryExportUnknownOption", "clockferry", {"export", "--bogus"}, 2, "The following argument"},
        CommandLineCase{"ClockferryExportFromWithoutTo",
                        "clockferry",
                        {"export", "--from", "2010-01-01"},
                        2,
                        "--from requires --to"},
        CommandLineCase{
            "ClockferryExportMissingDate", "clockferry", {"export", "--dry-run", "--from"}, 2, "--from: 1 required"},
        CommandLineCase{"ClockferryExportBadDate",
                        "clockferry",
                        {"export", "--from", "2010-02-29", "--to", "2010-03-01"},
                        2,
                        "--from: \"2010-02-29\" is not a day as YYYY-MM-DD"},
        CommandLineCase{"ClockferryExportDateOfAnotherShape",
                        "clockferry",
                        {"export", "--from", "2010-01-01", "--to", "1.3.2010", "--dry-run"},
                        2,
                        "--to: \"1.3.2010\" is not a day as YYYY-MM-DD"},
        CommandLineCase{"ClockferrySetConnectionHelp",
                        "clockferry",
                        {"set-connection", "--help"},
                        0,
                        "Store the BioStar ODBC connection string"},
        CommandLineCase{"ClockferrySetConnectionUnknownOption",
                        "clockferry",
                        {"set-connection", "--bogus"},
                        2,
                        "The following argument"},
        // Never from the command line, where every account on the machine could read it.
        CommandLineCase{"ClockferrySetConnectionAsAnArgument",
                        "clockferry",
                        {"set-connection", "Driver=SQLite3;Database=x;PWD=secret"},
                        2,
                        "The following argument"},
        CommandLineCase{"ClockferrySetConnectionEmptyInput",
                        "clockferry",
                        {"set-connection", "--no-test"},
                        2,
                        "Clockferry: Error: No connection string on standard input"},
        CommandLineCase{"ClockferrySetConnectionInputClosed",
                        "clockferry",
                        {"set-connection"},
                        2,
                        "Clockferry: Error: No connection string on standard input",
                        true},
        CommandLineCase{"ClockferrySetLastIdHelp",
                        "clockferry",
                        {"set-last-id", "--help"},
                        0,
                        "Store \"Last ID\" under the export lock"},
        CommandLineCase{"ClockferrySetLastIdMissingValue", "clockferry", {"set-last-id"}, 2, "N is required"},
        CommandLineCase{"ClockferrySetLastIdNotANumber",
                        "clockferry",
                        {"set-last-id", "12x"},
                        2,
                        "Clockferry: Error: \"12x\" is no Last ID"},
        CommandLineCase{"ClockferrySetLastIdBeyond32Bits",
                        "clockferry",
                        {"set-last-id", "4294967296"},
                        2,
                        "Clockferry: Error: \"4294967296\" is no Last ID"},
        CommandLineCase{"ClockferrySetLastIdSigned",
                        "clockferry",
                        {"set-last-id", "+5"},
                        2,
                        "Clockferry: Error: \"+5\" is no Last ID"},
        CommandLineCase{
            "ClockferrySetLastIdTwoValues", "clockferry", {"set-last-id", "5", "6"}, 2, "The following argument"},
        CommandLineCase{"ClockferryShowSettingsHelp",
                        "clockferry",
                        {"show-settings", "--help"},
                        0,
                        "List every setting an export reads"},
        CommandLineCase{"ClockferryShowSettingsUnknownOption",
                        "clockferry",
                        {"show-settings", "--all"},
                        2,
                        "The following argument"},
        CommandLineCase{
            "ClockferryReadersHelp", "clockferry", {"readers", "--help"}, 0, "List the readers as an export sees them"},
        CommandLineCase{
            "ClockferryReadersUnknownOption", "clockferry", {"readers", "--add", "1=IN"}, 2, "The following argument"},
        CommandLineCase{"ClockferryReadersMissingValue", "clockferry", {"readers", "--set"}, 2, "--set: 1 required"},
        // One value per --set: a second reader needs its own.
        CommandLineCase{"ClockferryReadersTwoValues",
                        "clockferry",
                        {"readers", "--set", "1=IN", "2=OUT"},
                        2,
                        "The following argument"},
        CommandLineCase{
            "ClockferryReadersRemoveMissingValue", "clockferry", {"readers", "--remove"}, 2, "--remove: 1 required"},
        CommandLineCase{
            "ClockferryEventCodesHelp", "clockferry", {"event-codes", "--help"}, 0, "Show \"Events to process\""},
        CommandLineCase{
            "ClockferryEventCodesUnknownOption", "clockferry", {"event-codes", "--reset"}, 2, "The following argument"},
        CommandLineCase{
            "ClockferryEventCodesMissingValue", "clockferry", {"event-codes", "--set"}, 2, "--set: 1 required"},
        CommandLineCase{"ClockferryEventCodesSetAndDefault",
                        "clockferry",
                        {"event-codes", "--set", "43", "--default"},
                        2,
                        "--set excludes --default"},
        CommandLineCase{"ClockferryEmployeeFieldHelp",
                        "clockferry",
                        {"employee-field", "--help"},
                        0,
                        "Show the BioStar column that holds the employee number"},
        CommandLineCase{
            "ClockferryEmployeeFieldUnknownOption", "clockferry", {"employee-field", "2"}, 2, "The following argument"},
        CommandLineCase{
            "ClockferryEmployeeFieldMissingValue", "clockferry", {"employee-field", "--set"}, 2, "--set: 1 required"},
        CommandLineCase{"ClockferryCheckHelp", "clockferry", {"check", "--help"}, 0, "Check every setting, BioStar"},
        CommandLineCase{"ClockferryCheckUnknownOption", "clockferry", {"check", "--fix"}, 2, "The following argument"},
        CommandLineCase{
            "ClockferryCheckAnArgument", "clockferry", {"check", "Clockferry.INI"}, 2, "The following argument"},
        CommandLineCase{"RostermillCheckHelp", "rostermill", {"check", "--help"}, 0, "Check the settings, BioStar"},
        CommandLineCase{"RostermillCheckUnknownOption", "rostermill", {"check", "--fix"}, 2, "The following argument"},
        CommandLineCase{"RostermillHelp", "rostermill", {"--help"}, 0, "Imports BioStar's users"},
        CommandLineCase{"RostermillVersion", "rostermill", {"--version"}, 0, "BioStar MSSQL -> Hourwise Rerodidi V"},
        CommandLineCase{"RostermillNothing", "rostermill", {}, 2, "A command is required"},
        CommandLineCase{"RostermillUnknownOption", "rostermill", {"import", "--dry"}, 2, "The following argument"},
        CommandLineCase{"RostermillEmployeeFieldHelp",
                        "rostermill",
                        {"employee-field", "--help"},
                        0,
                        "Show the BioStar column that holds the employee number"},
        CommandLineCase{"RostermillEmployeeFieldUnknownOption",
                        "rostermill",
                        {"employee-field", "--field", "2"},
                        2,
                        "The following argument"},
        CommandLineCase{
            "RostermillEmployeeFieldMissingValue", "rostermill", {"employee-field", "--set"}, 2, "--set: 1 required"},
        CommandLineCase{"RostermillImportDryRunHelp",
                        "rostermill",
                        {"import", "--dry-run", "--help"},
                        0,
                        "Import the users of the chosen departments"},
        CommandLineCase{"RostermillImportDryRunUnknownOption",
                        "rostermill",
                        {"import", "--dry-run", "--bogus"},
                        2,
                        "The following argument"},
        CommandLineCase{"RostermillShowSettingsHelp",
                        "rostermill",
                        {"show-settings", "--help"},
                        0,
                        "List every setting an import reads"},
        CommandLineCase{"RostermillShowSettingsUnknownOption",
                        "rostermill",
                        {"show-settings", "--all"},
                        2,
                        "The following argument"},
        CommandLineCase{"RostermillSetDatabaseHelp",
                        "rostermill",
                        {"set-database", "--help"},
                        0,
                        "Store where the attendance database is"},
        CommandLineCase{"RostermillSetDatabaseUnknownOption",
                        "rostermill",
                        {"set-database", "--protocol", "Local", "--path", "/x/HW.FDB", "--user", "U", "--bogus"},
                        2,
                        "The following argument was not expected and is not repeated here"},
        // Never from the command line, where every account on the machine could read it.
        CommandLineCase{"RostermillSetDatabasePasswordAsAnArgument",
                        "rostermill",
                        {"set-database", "--protocol", "Local", "--path", "/x/HW.FDB", "--user", "U", "PWD=secret"},
                        2,
                        "The following argument was not expected and is not repeated here"},
        CommandLineCase{"RostermillSetDatabaseMissingValue",
                        "rostermill",
                        {"set-database", "--protocol"},
                        2,
                        "--protocol: 1 required"},
        CommandLineCase{"RostermillSetDatabaseMissingPath",
                        "rostermill",
                        {"set-database", "--protocol", "Local", "--user", "U"},
                        2,
                        "--path is required"},
        CommandLineCase{"RostermillSetDatabaseBadProtocol",
                        "rostermill",
                        {"set-database", "--protocol", "tcpip", "--path", "/x/HW.FDB", "--user", "U"},
                        2,
                        "--protocol: \"tcpip\" is not Local, TCPIP or NetBeui"},
        CommandLineCase{"RostermillSetDatabaseInputClosed",
                        "rostermill",
                        {"set-database", "--protocol", "Local", "--path", "/x/HW.FDB", "--user", "U", "--no-test"},
                        2,
                        "Rostermill: Error: No password on standard input",
                        true},
        CommandLineCase{
            "RostermillDepartmentsHelp", "rostermill", {"departments", "--help"}, 0, "List BioStar's departments"},
        CommandLineCase{
            "RostermillDepartmentsUnknownOption", "rostermill", {"departments", "--all"}, 2, "The following argument"},
        CommandLineCase{
            "RostermillDepartmentsMissingValue", "rostermill", {"departments", "--set"}, 2, "--set: 1 required"},
        CommandLineCase{"RostermillDepartmentsNotACode",
                        "rostermill",
                        {"departments", "--set", "3,x"},
                        2,
                        "Rostermill: Error: \"x\" is not a department code"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A code page the texts cannot be kept in stops either window program before it shows
// anything: saving in the wrong code page would spoil the site's texts.
TEST(CodePageVariable, NamingNoUsableCodePageStopsTheWindowsAtTheirStart) {
    // Both programs go through the same steps, each in a process of its own. A failed wait ends
    // the whole test, so the second program is then not tried; a wrong status or message lets the
    // loop go on.
    for (const char* program : {"Clockferry", "Rostermill"}) {
        QProcess process;
        // Leaves nothing to wait for on standard input, so a program still running after the limit
        // is held up by something else, such as a window.
        process.setStandardInputFile(QProcess::nullDevice());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable is added to a copy of the test's own environment and given to the child
        // only, so later tests in this process do not see it.
        environment.insert("CLOCKFERRY_CODEPAGE", "UTF-8");
        // A missing display also ends these programs with status 2. The offscreen platform needs
        // none, so that refusal cannot stand in for the one about the code page.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        // AUTO is the word for an unattended run, so the refusal has to come even where nobody
        // would be saving texts in a window. No settings or database are prepared, because the
        // program must stop before it needs them.
        process.start(QString::fromStdString(testing_support::builtProgram(program)), QStringList{"AUTO"});
        // The program's name is added to the message because both share this line, and the line
        // number alone would not tell which one hung.
        ASSERT_TRUE(process.waitForFinished(5000)) << program << " still running after 5 s";
        const std::string error = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), 2) << program << ": " << error;
        // The status alone would not prove the reason, since other refusals use 2 as well. The
        // text must begin with the program's own name, so for the second pass it reads
        // "Rostermill: CLOCKFERRY_CODEPAGE names ...", and it must quote the rejected value so
        // that an administrator can find it.
        EXPECT_EQ(error.rfind(std::string(program) + ": CLOCKFERRY_CODEPAGE names \"UTF-8\"", 0), 0u) << error;
    }
}

}  // namespace
