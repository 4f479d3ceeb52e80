/*
 * Runs small shell scripts as real child processes to check how programs are started, waited for
 * and reaped. The startProgram tests learn the outcome from files the scripts leave behind, while
 * the runProgram tests read the returned ProgramEnd. Scripts and their output live in a TempDir
 * belonging to each test. Reaping is judged by scanning /proc for zombie children of the test
 * process itself, so a child left over from one test would show up in a later one run in the same
 * process.
 */
#include <gtest/gtest.h>
#include <signal.h>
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

using platform::ProgramEnd;
using platform::runProgram;
using platform::startProgram;
using testing_support::TempDir;
using testing_support::waitForFile;

namespace {

// A program that writes each argument it was given on a line of its own, finishing the
// file by a rename so that a reader never sees it half-written.
std::string makeEchoProgram(const TempDir& dir, const std::string& outFile) {
    // The blank in the name is deliberate: a launcher that built a command line and let it be
    // split would not find this program.
    std::string program = dir.file("echo args.sh");
    // $$ stands outside the quotes so that the shell puts in its own process id. Runs that overlap
    // thus write separate part files and share only the final name.
    std::string part = "'" + outFile + "'.$$.part";
    testing_support::writeFile(program,
                               "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                   part + "\n" + "mv " + part + " '" + outFile + "'\n");
    ::chmod(program.c_str(), 0755);
    return program;
}

// An empty argument survives as an empty line, but one holding a newline would come back as two,
// so test arguments must not contain any.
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
        // Skips entries of /proc that are not processes, and processes that went away after the
        // directory was listed.
        if (!std::getline(in, stat)) continue;
        // pid (comm) state ppid ...: the command name may hold blanks and parentheses.
        auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // Searching from the last parenthesis keeps odd names harmless: for "7 (a) b) Z 3" the
        // rest is " Z 3", giving state Z and parent 3.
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
    // Comes into being only if some shell evaluates one of the arguments below, since three of
    // them carry a touch command for it.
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

    // The result is not available on return, hence the wait for outFile. Once that file exists it
    // is complete, because the script renames it into place.
    startProgram(program, arguments);

    ASSERT_TRUE(waitForFile(outFile));
    EXPECT_EQ(linesOf(testing_support::readFile(outFile)), arguments);
    EXPECT_FALSE(testing_support::fileExists(marker));
}

TEST(Launcher, MissingProgramIsNotReportedAndLeavesNoZombie) {
    TempDir dir;
    // Both a path with nothing behind it and an empty path must return normally; the caller gets
    // no sign of the failure.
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
    // All three runs replace the same outFile, so its appearance shows that at least one of them
    // got as far as its rename.
    for (int i = 0; i < 3; ++i) startProgram(program, {"run " + std::to_string(i)});
    ASSERT_TRUE(waitForFile(outFile));
    EXPECT_TRUE(testing_support::waitFor([] { return zombieChildren().empty(); }));
}

// runProgram tells a program that never ran from one that failed, and how it ended.
struct ProgramEndCase {
    const char* name;
    const char* script;  // nullptr: nothing at the path
    // Applied only when there is a script, so the Missing case leaves it 0.
    mode_t mode;
    ProgramEnd::Kind kind;
    // Stays 0 unless kind is Exited, just as signal stays 0 unless kind is Signalled. The cause is
    // empty for a program that exited, even with a failing status such as 5.
    int exitStatus;
    int signal;
    const char* cause;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in messages instead
// of the raw bytes of the struct.
void PrintTo(const ProgramEndCase& c, std::ostream* os) { *os << c.name; }

class RunProgram : public ::testing::TestWithParam<ProgramEndCase> {};

TEST_P(RunProgram, SaysHowTheProgramEnded) {
    const ProgramEndCase& c = GetParam();
    TempDir dir;
    const std::string program = dir.file("loader");
    if (c.script) {
        testing_support::writeFile(program, c.script);
        ::chmod(program.c_str(), c.mode);
    }
    // The caller's blocked signals (a termination watch blocks these) are not the program's.
    sigset_t blocked, saved;
    // A blocked mask survives exec. If the child kept it, the SIGTERM that EndsItselfWithSigterm
    // sends itself would stay pending, the script would go on to exit 0, and the case would see
    // Exited instead of Signalled.
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &saved);
    // A callback that keeps returning true lets the wait go on until the program has ended.
    const ProgramEnd end = runProgram(program, {"AUTO"}, [] { return true; });
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    EXPECT_EQ(end.kind, c.kind);
    EXPECT_EQ(end.exitStatus, c.exitStatus);
    EXPECT_EQ(end.signal, c.signal);
    EXPECT_EQ(end.cause, c.cause);
    // Checked at once, without waitFor: runProgram must have reaped the child by the time it
    // returns.
    EXPECT_TRUE(zombieChildren().empty());
}

// A missing interpreter gives the same cause as a missing file, although the script itself exists
// and is executable. Succeeds also checks the argument, since the script exits with 1 if its first
// one is not AUTO.
INSTANTIATE_TEST_SUITE_P(
    Ends, RunProgram,
    ::testing::Values(
        ProgramEndCase{"Missing", nullptr, 0, ProgramEnd::Kind::NotStarted, 0, 0, "No such file or directory"},
        ProgramEndCase{"NotExecutable", "#!/bin/sh\n", 0644, ProgramEnd::Kind::NotStarted, 0, 0, "Permission denied"},
        ProgramEndCase{"NoProgramTheSystemRuns", "exit 0\n", 0755, ProgramEnd::Kind::NotStarted, 0, 0,
                       "Exec format error"},
        ProgramEndCase{"ScriptWhoseInterpreterIsMissing", "#!/no/such/shell\n", 0755, ProgramEnd::Kind::NotStarted, 0,
                       0, "No such file or directory"},
        ProgramEndCase{"Succeeds", "#!/bin/sh\n[ \"$1\" = AUTO ]\n", 0755, ProgramEnd::Kind::Exited, 0, 0, ""},
        ProgramEndCase{"Fails", "#!/bin/sh\nexit 5\n", 0755, ProgramEnd::Kind::Exited, 5, 0, ""},
        ProgramEndCase{"EndsItselfWithSigterm", "#!/bin/sh\nkill -TERM $$\nexit 0\n", 0755, ProgramEnd::Kind::Signalled,
                       0, SIGTERM, "Terminated"},
        ProgramEndCase{"Killed", "#!/bin/sh\nkill -KILL $$\n", 0755, ProgramEnd::Kind::Signalled, 0, SIGKILL,
                       "Killed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunProgram, AWaitStoppedLeavesTheProgramRunningAndNoZombieOnceItEnds) {
    TempDir dir;
    const std::string program = dir.file("loader");
    const std::string release = dir.file("release"), done = dir.file("done");
    // The loop gives up after 200 rounds of 0.05 seconds, about 10 seconds, so the script ends by
    // itself even if the test fails before writing the release file.
    testing_support::writeFile(program, "#!/bin/sh\ni=0\nwhile [ ! -e '" + release +
                                            "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n: > '" + done +
                                            "'\n");
    ::chmod(program.c_str(), 0755);
    int waits = 0;
    // Returns true for calls one to four and false on the fifth, which ends the wait. A count of
    // exactly 5 afterwards shows that it was not asked again.
    const ProgramEnd end = runProgram(program, {}, [&] { return ++waits < 5; });
    EXPECT_EQ(end.kind, ProgramEnd::Kind::StillRunning);
    EXPECT_GT(end.processId, 0);
    EXPECT_EQ(waits, 5);
    // Only now may the script finish, so it was still running when runProgram returned. The done
    // file then proves that giving up the wait did not end it.
    testing_support::writeFile(release, "");
    EXPECT_TRUE(waitForFile(done));
    // The test never waits for the child itself, so the launcher has to see to the reaping after
    // runProgram has returned.
    EXPECT_TRUE(testing_support::waitFor([] { return zombieChildren().empty(); }));
}
