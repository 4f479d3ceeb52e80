// Where a logged line goes on Windows: standard error only, one line with the program's name
// before it, whatever the text holds; and a status line never lands in a file.
#include "platform/SystemLog.h"
#include "platform/Terminal.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

namespace {

using testing_support::TempDir;

// What the call wrote to standard error, which is a file of the test's for its length.
std::string standardErrorOf(const std::function<void()>& call) {
    TempDir dir;
    const std::string path = dir.file("stderr");
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    const HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, file);
    call();
    SetStdHandle(STD_ERROR_HANDLE, saved);
    CloseHandle(file);
    return testing_support::readFile(path);
}

TEST(WindowsSystemLog, OneLineWithTheProgramsNameOnStandardError) {
    EXPECT_FALSE(platform::standardErrorIsJournal());
    EXPECT_EQ(standardErrorOf([] {
                  platform::logLine("Clockferry", platform::LogLevel::Error,
                                    "Cannot open \"C:\\Clock Files\\caf\xe9.dat\":\r\nAccess is denied.\nend\x1b[2J");
              }),
              "Clockferry: Cannot open \"C:\\Clock Files\\caf\xe9.dat\": / Access is denied. / end\\x1b[2J\n");
}

TEST(WindowsTerminal, AFileIsNoTerminalAndGetsNoStatusLine) {
    EXPECT_EQ(standardErrorOf([] {
                  EXPECT_FALSE(platform::standardErrorIsTerminal());
                  EXPECT_EQ(platform::standardErrorColumns(), 80);
                  platform::drawStatusLine("[=====     ] 50%");
                  platform::writeStandardErrorLine("a line");
              }),
              "a line\n");
}

}  // namespace
