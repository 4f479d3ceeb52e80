// Starting a program on Windows: the arguments arrive as given through the command line's
// quoting, a program that cannot be started is told apart from one that fails, and a batch
// file is never handed to the command interpreter.
#include "platform/Launcher.h"
#include "tests/platform/win32/ChildRole.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::ProgramEnd;
using testing_support::ChildRole;
using testing_support::TempDir;

// The child writes each argument it was given after its own name, as its length and its
// bytes, so that blanks, quotes and line breaks inside one can be told apart.
int writeArguments(const std::string& outFile) {
    // The text goes to a ".part" file first and is renamed when complete, so a parent waiting for
    // outFile never reads half of it. The stream is closed before the move, which also writes out
    // what it still buffers.
    std::ofstream out(outFile + ".part", std::ios::binary);
    // Starts at 1 to leave out the program's own name. An empty argument becomes "0:" and
    // "line\nbreak" becomes "10:" followed by its ten bytes, line break included.
    for (int i = 1; i < __argc; ++i) out << std::string(__argv[i]).size() << ':' << __argv[i] << '\n';
    out.close();
    return MoveFileExA((outFile + ".part").c_str(), outFile.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

// The status arrives as signed decimal text: 0xC0000005 travels as -1073741819.
int exitWith(const std::string& status) { return std::atoi(status.c_str()); }

// Waits for the file "<argument>.release" (for ten seconds at most), then makes "<argument>".
int waitForRelease(const std::string& file) {
    // The result of the wait is not looked at: without a release the child still makes its file
    // and ends, so it does not linger after a failed test.
    testing_support::waitForFile(file + ".release");
    testing_support::writeFile(file, "done");
    return 0;
}

// Set before main runs, so a child started from this same program takes up its role before any
// test could start. The names must match those the tests give to ChildRole.
[[maybe_unused]] const bool childRoles = testing_support::playRole("arguments", writeArguments) ||
                                         testing_support::playRole("exit", exitWith) ||
                                         testing_support::playRole("await", waitForRelease);

// Must write exactly what writeArguments writes, since the two texts are compared byte for byte.
std::string encoded(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) text += std::to_string(argument.size()) + ":" + argument + "\n";
    return text;
}

TEST(WindowsLauncher, ArgumentsArriveAsGivenThroughTheCommandLineQuoting) {
    TempDir dir;
    // On a Windows command line a backslash is literal unless a run of them stands before a quote.
    // "C:\\Clock Files\\" needs quotes for its blank, so its last backslash has to be doubled or
    // it would escape the closing quote. The others check that an empty argument does not vanish,
    // and that "*", "%PATH%" and the shell's signs are not expanded or acted on.
    const std::vector<std::string> arguments = {"C:\\Clock Files\\Clocks.dat",
                                                "C:\\Clock Files\\",
                                                "trailing\\",
                                                "\"quoted path\"",
                                                "back\\\"slash before a quote",
                                                "two\\\\\"",
                                                "\\\\server\\share\\file",
                                                "tab\there",
                                                "line\nbreak",
                                                "it's & that | more > out < in ^ %PATH% !x!",
                                                "*",
                                                "",
                                                " ",
                                                "caf\xe9",
                                                "AUTO"};
    for (const bool waited : {true, false}) {
        SCOPED_TRACE(waited ? "runProgram" : "startProgram");
        // Each way of starting has its own file, so the second pass cannot succeed by reading what
        // the first left.
        const std::string outFile = dir.file(waited ? "waited.txt" : "started.txt");
        const ChildRole role("arguments", outFile);
        if (waited) {
            // The callback says whether to go on waiting; returning true waits until the program
            // ends.
            const ProgramEnd end = platform::runProgram(testing_support::thisProgram(), arguments, [] { return true; });
            EXPECT_EQ(end.kind, ProgramEnd::Kind::Exited) << end.cause;
            EXPECT_EQ(end.exitStatus, 0);
        } else {
            platform::startProgram(testing_support::thisProgram(), arguments);
        }
        // startProgram does not report the end, so the child may still be at work here; the file's
        // final name shows that it has finished writing.
        ASSERT_TRUE(testing_support::waitForFile(outFile));
        EXPECT_EQ(testing_support::readFile(outFile), encoded(arguments));
    }
}

TEST(WindowsLauncher, TheExitCodeIsReported) {
    // The last as a crash leaves it (an access violation's code).
    for (const int status : {0, 1, 7, 255, static_cast<int>(0xC0000005)}) {
        const ChildRole exit("exit", std::to_string(status));
        const ProgramEnd end = platform::runProgram(testing_support::thisProgram(), {}, [] { return true; });
        EXPECT_EQ(end.kind, ProgramEnd::Kind::Exited) << status;
        // The crash code does not fit a positive int, so it must come back as the same negative
        // number.
        EXPECT_EQ(end.exitStatus, status);
        // Even a crash code counts as an exit here, never as a signal.
        EXPECT_EQ(end.signal, 0);
    }
}

struct NotStartedCase {
    const char* name;
    const char* file;     // made in the test's folder; nullptr: nothing there
    const char* content;  // what the file holds
};

// Lets gtest show a case by its name instead of the bytes of the struct.
void PrintTo(const NotStartedCase& c, std::ostream* os) { *os << c.name; }

class WindowsLauncherNotStarted : public ::testing::TestWithParam<NotStartedCase> {};

TEST_P(WindowsLauncherNotStarted, SaysWhyAndRunsNothing) {
    const NotStartedCase& c = GetParam();
    TempDir dir;
    const std::string marker = dir.file("ran");
    const std::string program = dir.file(c.file);
    if (c.content) testing_support::writeFile(program, c.content);
    // The argument is a trap: if a command interpreter ever read it, "&" would begin a second
    // command and "echo" would make the marker file.
    const ProgramEnd end = platform::runProgram(program, {"& echo x > \"" + marker + "\""}, [] { return true; });
    EXPECT_EQ(end.kind, ProgramEnd::Kind::NotStarted);
    EXPECT_FALSE(end.cause.empty());
    // Some Windows messages, such as the one for a file that is no valid program, hold "%1" where
    // a name belongs; it must not be left in the cause.
    EXPECT_EQ(end.cause.find("%1"), std::string::npos) << end.cause;
    EXPECT_FALSE(testing_support::fileExists(marker));
    EXPECT_NO_THROW(platform::startProgram(program, {"& echo x > \"" + marker + "\""}));
    // startProgram returns no result, so a program started by mistake gets a moment to make the
    // marker before it is looked for.
    Sleep(200);
    EXPECT_FALSE(testing_support::fileExists(marker));
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsLauncherNotStarted,
                         ::testing::Values(NotStartedCase{"Missing", "loader.exe", nullptr},
                                           NotStartedCase{"NoProgramTheSystemRuns", "loader.exe", "not a program"},
                                           NotStartedCase{"BatchFile", "loader.bat", "@echo off\r\necho x > %1\r\n"},
                                           NotStartedCase{"CommandFileInCapitals", "LOADER.CMD", "@echo off\r\n"},
                                           NotStartedCase{"NoName", "", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsLauncher, AWaitStoppedLeavesTheProgramRunning) {
    TempDir dir;
    const std::string done = dir.file("done");
    const ChildRole role("await", done);
    int waits = 0;
    // The callback returns true four times and false the fifth. The count of exactly 5 also shows
    // that it is not asked again after saying no.
    const ProgramEnd end = platform::runProgram(testing_support::thisProgram(), {}, [&] { return ++waits < 5; });
    EXPECT_EQ(waits, 5);
    EXPECT_EQ(end.kind, ProgramEnd::Kind::StillRunning);
    EXPECT_GT(end.processId, 0);
    // Only now may the child finish. That its file appears proves that it outlived the end of the
    // wait.
    testing_support::writeFile(done + ".release", "");
    EXPECT_TRUE(testing_support::waitForFile(done));
}

}  // namespace
