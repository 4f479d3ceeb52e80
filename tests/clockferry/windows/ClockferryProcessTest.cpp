// The real program, started as a user's scheduler would start it: "Clockferry AUTO" in a
// program folder of its own, with Punchloader beside it, a SQLite BioStar and a registry
// folder holding the connection string. It must export, store "Last ID", hand the clock
// file to Punchloader and end by itself.
#include "common/BioStarConnectionString.h"
#include "platform/IniFile.h"
#include "tests/clockferry/windows/ClockferryDeployment.h"
#include "tests/fixtures/BioStarFixture.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each test here starts a built program as a separate process and judges it by its exit status,
// its output or the files it leaves. This first one builds a whole installation in a temporary
// folder and follows one run from database rows to clock lines, stored "Last ID" and Punchloader's
// log. The two parameterised suites after it feed rows of arguments and display settings to
// programs in the build's own folder, with no database prepared. The last test returns to a full
// deployment, to show that an unattended export survives a dead display.
TEST(ClockferryProcess, AutoExportsHandsTheFileToPunchloaderAndEnds) {
    testing_support::TempDir dir;
    const std::string folder = dir.file("program/");
    ASSERT_TRUE(testing_support::installPrograms(folder, {"Clockferry", "Punchloader"}));

    fixtures::BioStarFixture biostar(dir.file("BioStar.db"));
    // Only kind 43 is added here. The event of kind 44 further down is expected in the clock file
    // all the same.
    biostar.addEventKind(43, "Identify success");
    // The clock lines carry custom field 1, padded to eight digits ("1234" becomes 00001234), and
    // not the user ID 7 that links the events to this user.
    biostar.addUser({.userIdn = 1, .userId = "7", .name = "Ann", .departmentIdn = 0, .customFields = {{1, "1234"}}});
    // Reader 542 is set to BOTH below, so the reader alone gives no direction: the O in the
    // expected line has to come from tnaEvent 1.
    biostar.addEvent({.logIdn = 1001,
                      .dateTime = fixtures::bioStarTime(2010, 1, 1, 12, 0, 0),
                      .readerIdn = 542,
                      .eventIdn = 43,
                      .userId = 7,
                      .tnaEvent = 1});
    biostar.addEvent({.logIdn = 1005,
                      .dateTime = fixtures::bioStarTime(2010, 1, 2, 7, 30, 0),
                      .readerIdn = 17,
                      .eventIdn = 44,
                      .userId = 7,
                      .tnaEvent = 0});
    // Log number 999 lies below the stored "Last ID" of 1000, so this event must stay out of the
    // clock file. It is added last, so neither insertion order nor its reader, the same as 1001's,
    // can explain its absence.
    biostar.addEvent({.logIdn = 999,
                      .dateTime = fixtures::bioStarTime(2009, 12, 31, 9, 0, 0),
                      .readerIdn = 542,
                      .eventIdn = 43,
                      .userId = 7,
                      .tnaEvent = 1});

    const std::string registryRoot = dir.file("hklm");
    fs::create_directories(registryRoot);
    ASSERT_TRUE(common::writeConnectionString(registryRoot, biostar.connectionString()));

    platform::IniFile ini(folder + "Clockferry.INI");
    ini.writeString("Readers", "542", "BOTH");
    ini.writeString("Readers", "17", "IN");
    // The stored number counts as already exported: the run has to begin with the first log number
    // above 1000.
    ini.writeInteger("Data File", "Last ID", 1000);
    ini.writeBool("Interface", "Run Punch Loader", true);
    ini.writeString("Interface", "Punch Loader path", folder + "Punchloader");

    QProcess clockferry;
    clockferry.setProcessEnvironment(testing_support::programEnvironment(registryRoot));
    // The working directory is deliberately not the program folder. Clocks.dat, Error.txt and the
    // settings are still looked for beside the program, so a path taken relative to the working
    // directory would fail the checks below.
    clockferry.setWorkingDirectory(QString::fromStdString(dir.path()));
    clockferry.start(QString::fromStdString(folder + "Clockferry"), {"AUTO"});
    ASSERT_TRUE(clockferry.waitForStarted(10000));
    // If the time runs out the test returns here, and QProcess's destructor kills the child, so no
    // stray process outlives the test.
    ASSERT_TRUE(clockferry.waitForFinished(60000)) << "Clockferry AUTO did not end by itself";
    // An exit code means something only after a normal exit, so the kind of exit is checked as
    // well as the number.
    EXPECT_EQ(clockferry.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(clockferry.exitCode(), 0) << clockferry.readAllStandardError().toStdString();

    // The comparison covers every byte: ascending log order, CR LF after both lines, ten-digit
    // reader numbers, and the day before the month (02/01/2010 is 2 January).
    EXPECT_EQ(testing_support::readFile(folder + "Clocks.dat"),
              "00001234 01/01/2010 12:00:00 O 0000000542\r\n"
              "00001234 02/01/2010 07:30:00 I 0000000017\r\n");
    // This object was made before the run, so the check relies on it reading the value the child
    // process wrote and not the 1000 written through it earlier.
    EXPECT_EQ(ini.readInteger("Data File", "Last ID", -1), 1005);
    // Error.txt is expected after a successful run too; its presence is no sign of failure.
    EXPECT_TRUE(fs::exists(folder + "Error.txt"));

    // Punchloader was waited for: its log line is there by the time Clockferry has ended.
    const std::string log = testing_support::readFile(folder + "Punchloader.log");
    // The path arrives in quotes with AUTO after it, and "good 2" matches the two exported lines;
    // a leaked event 999 would make it 3.
    EXPECT_NE(log.find("args: \"" + folder + "Clocks.dat\" AUTO; good 2, bad 0"), std::string::npos) << log;
}

struct WordCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    const char* argument;
    const char* outputBegins;
};

class ClockferryWithoutWindow : public ::testing::TestWithParam<WordCase> {};

TEST_P(ClockferryWithoutWindow, AnswersAndExitsWithoutADisplay) {
    QProcess clockferry;
    auto environment = QProcessEnvironment::systemEnvironment();
    // No display and no platform: a window could not even be created.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // Qt aborts when it cannot load the named platform plugin, so exit code 0 shows that the word
    // was answered before any window application was set up.
    environment.insert("QT_QPA_PLATFORM", "no-such-platform");
    clockferry.setProcessEnvironment(environment);
    clockferry.start(QString::fromStdString(testing_support::builtProgram("Clockferry")), {GetParam().argument});
    ASSERT_TRUE(clockferry.waitForFinished(20000));
    EXPECT_EQ(clockferry.exitCode(), 0);
    const std::string output = clockferry.readAllStandardOutput().toStdString();
    // Searching backwards from position 0 can match only at position 0, which makes this a "begins
    // with" test; the version number after the fixed text stays free.
    EXPECT_EQ(output.rfind(GetParam().outputBegins, 0), 0u) << output;
}

INSTANTIATE_TEST_SUITE_P(Words, ClockferryWithoutWindow,
                         ::testing::Values(WordCase{"Help", "--help",
                                                    "The following parameters can be used with this program."},
                                           WordCase{"Version", "--version", "BioStar -> Hourwise Rerodidi V"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts of a window program that cannot show a window, or that were asked for something
// it does not know: each ends at once with a message and status 2, never with a window
// nobody sees, a wait, or Qt's abort on a display that does not answer.
struct RefusedStartCase {
    const char* name;
    const char* program;
    QStringList arguments;
    const char* display;  // DISPLAY; empty: none
    int exitCode;
    // An empty text matches whatever was written, so the rows for -h and -V check only how the
    // program ended.
    const char* standardErrorBegins;
};
// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct; failures then show the row's name and not its raw bytes.
void PrintTo(const RefusedStartCase& row, std::ostream* out) { *out << row.name; }

class WindowProgramStart : public ::testing::TestWithParam<RefusedStartCase> {};

TEST_P(WindowProgramStart, EndsAtOnceWithAMessage) {
    const RefusedStartCase& row = GetParam();
    testing_support::TempDir dir;
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    // A platform such as offscreen inherited from the test run would make a display unnecessary,
    // and the rows that expect a refusal would no longer be testing one.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("DISPLAY");
    if (*row.display) environment.insert("DISPLAY", row.display);
    // Points the program at a folder inside the temporary directory, so that settings of the
    // machine running the tests cannot influence the result.
    environment.insert("HKLM_ROOT", QString::fromStdString(dir.file("hklm")));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(dir.path()));
    process.start(QString::fromStdString(testing_support::builtProgram(row.program)), row.arguments);
    ASSERT_TRUE(process.waitForFinished(5000)) << "it waited";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), row.exitCode);
    const std::string standardError = process.readAllStandardError().toStdString();
    EXPECT_EQ(standardError.rfind(row.standardErrorBegins, 0), 0u) << standardError;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WindowProgramStart,
    ::testing::Values(
        RefusedStartCase{
            "ClockferryUnknownOption", "Clockferry", {"--bogus"}, "", 2, "Clockferry: unknown option \"--bogus\""},
        RefusedStartCase{"ClockferryUnknownOptionAfterAWord",
                         "Clockferry",
                         {"AUTO", "--dry-run"},
                         "",
                         2,
                         "Clockferry: unknown option \"--dry-run\""},
        RefusedStartCase{
            "RostermillUnknownOption", "Rostermill", {"--bogus"}, "", 2, "Rostermill: unknown option \"--bogus\""},
        RefusedStartCase{
            "ClockferryWindowWithoutDisplay", "Clockferry", {}, "", 2, "Clockferry: no display can be reached"},
        RefusedStartCase{
            "RostermillWindowWithoutDisplay", "Rostermill", {}, "", 2, "Rostermill: no display can be reached"},
        RefusedStartCase{
            "ClockferryWindowWithAStaleDisplay", "Clockferry", {}, ":97", 2, "Clockferry: no display can be reached"},
        RefusedStartCase{"RostermillQuietWordWithAStaleRemoteDisplay",
                         "Rostermill",
                         {"NOW"},
                         "127.0.0.1:97",
                         2,
                         "Rostermill: no display can be reached"},
        RefusedStartCase{"ShortHelp", "Rostermill", {"-h"}, "", 0, ""},
        RefusedStartCase{"ShortVersion", "Clockferry", {"-V"}, ":97", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An unattended run where DISPLAY names a display that does not answer (left over in a
// service's environment) runs without windows instead of aborting in Qt.
TEST(ClockferryStaleDisplay, AnAutoRunGoesOnWithoutWindows) {
    // Three events numbered 1001 to 1003 against a "Last ID" of 1000, which is where the 3 in the
    // expected message comes from.
    clockferry_test::ClockferryDeployment deployment(3);
    // The empty value removes QT_QPA_PLATFORM. With the offscreen platform left in place the
    // program would not depend on DISPLAY, and the stale ":97" would test nothing.
    const auto end = deployment.run({"AUTO"}, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":97"}}, 20000);
    ASSERT_TRUE(end.finished) << end.standardError;
    EXPECT_FALSE(end.crashed);
    EXPECT_EQ(end.exitCode, 0) << end.standardError;
    EXPECT_NE(end.standardError.find("lines exported 3"), std::string::npos) << end.standardError;
}

}  // namespace
