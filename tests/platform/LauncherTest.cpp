#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Launcher.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

using platform::startProgram;
using testing_support::TempDir;
using testing_support::waitForFile;

namespace {

// A program that writes each argument it was given on a line of its own, finishing the
// file by a rename so that a reader never sees it half-written.
std::string makeEchoProgram(const TempDir& dir, const std::string& outFile) {
    std::string program = dir.file("echo args.sh");
    std::string part = "'" + outFile + "'.$$.part";
    testing_support::writeFile(program,
                               "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                   part + "\n" + "mv " + part + " '" + outFile + "'\n");
    ::chmod(program.c_str(), 0755);
    return program;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Children of this process that have ended but were never reaped.
std::vector<int> zombieChildren() {
    std::vector<int> zombies;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // pid (comm) state ppid ...: the command name may hold blanks and parentheses.
        auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && state == 'Z') zombies.push_back(std::stoi(entry.path().filename().string()));
    }
    return zombies;
}

}  // namespace

TEST(Launcher, PassesArgumentsUnchangedWithoutAShell) {
    TempDir dir;
    std::string outFile = dir.file("arguments.txt");
    std::string program = makeEchoProgram(dir, outFile);
    std::string marker = dir.file("shell ran");
    std::vector<std::string> arguments = {"C:\\Clock Files\\Clocks.dat",
                                          "\"quoted path\"",
                                          "it's",
                                          "$(touch '" + marker + "')",
                                          "`touch '" + marker + "'`",
                                          "; touch '" + marker + "' &&",
                                          "*",
                                          "$HOME",
                                          "a|b>c<d",
                                          "",
                                          "AUTO"};

    startProgram(program, arguments);

    ASSERT_TRUE(waitForFile(outFile));
    EXPECT_EQ(linesOf(testing_support::readFile(outFile)), arguments);
    EXPECT_FALSE(testing_support::fileExists(marker));
}

TEST(Launcher, MissingProgramIsNotReportedAndLeavesNoZombie) {
    TempDir dir;
    EXPECT_NO_THROW(startProgram(dir.file("no such program"), {"AUTO"}));
    EXPECT_NO_THROW(startProgram("", {}));
    // A zombie, once there, stays: none may be left by the time the deadline is up.
    EXPECT_TRUE(testing_support::waitFor([] { return zombieChildren().empty(); }));
    EXPECT_TRUE(zombieChildren().empty());
}

TEST(Launcher, LeavesNoZombieAfterTheProgramEnds) {
    TempDir dir;
    std::string outFile = dir.file("done.txt");
    std::string program = makeEchoProgram(dir, outFile);
    for (int i = 0; i < 3; ++i) startProgram(program, {"run " + std::to_string(i)});
    ASSERT_TRUE(waitForFile(outFile));
    EXPECT_TRUE(testing_support::waitFor([] { return zombieChildren().empty(); }));
}
