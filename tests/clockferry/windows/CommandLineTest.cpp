// Both command-line programs as an administrator types them: every word and option answered
// at once with its status and a first line that says what happened; nothing waits for input
// it did not ask for.
#include "tests/support/Programs.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <ostream>
#include <string>

namespace {

struct CommandLineCase {
    const char* name;
    const char* program;  // as built, in the build's bin folder
    QStringList arguments;
    int exitCode;
    const char* firstLine;  // the start of the first line on standard output or, failing that, error
};
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersAtOnceWithItsStatus) {
    const CommandLineCase& c = GetParam();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(testing_support::builtProgram(c.program)), c.arguments);
    ASSERT_TRUE(process.waitForFinished(5000)) << "still running after 5 s";
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string error = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode) << out << error;
    const std::string& shown = out.empty() ? error : out;
    EXPECT_EQ(shown.rfind(c.firstLine, 0), 0u) << shown;
}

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
        CommandLineCase{"RostermillHelp", "rostermill", {"--help"}, 0, "Imports BioStar's users"},
        CommandLineCase{"RostermillVersion", "rostermill", {"--version"}, 0, "BioStar MSSQL -> Hourwise Rerodidi V"},
        CommandLineCase{"RostermillNothing", "rostermill", {}, 2, "A command is required"},
        CommandLineCase{"RostermillUnknownOption", "rostermill", {"import", "--dry"}, 2, "The following argument"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
