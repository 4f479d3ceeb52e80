// Requests to end on Windows: Ctrl+Break from the console and the stop points' raised signals
// become the same request, with the numbers the POSIX programs report, and wake the event loop.
#include "platform/StopPoint.h"
#include "platform/Termination.h"
#include "tests/platform/win32/ChildRole.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <io.h>

#include <csignal>
#include <string>

namespace {

using testing_support::ChildRole;
using testing_support::TempDir;

// Says it is ready through "<argument>.ready", waits for a request, and writes its number to
// the file named by the argument.
int awaitRequest(const std::string& resultFile) {
    platform::catchTerminationSignals();
    testing_support::writeFile(resultFile + ".ready", "");
    testing_support::waitFor([] { return platform::terminationRequested(); });
    testing_support::writeFile(resultFile, std::to_string(platform::terminationSignal()));
    return 0;
}

// Passes the stop point named in CLOCKFERRY_STOP_AT; the exit code is the request it made.
int passStopPoint(const std::string&) {
    platform::catchTerminationSignals();
    platform::stopPoint("between-writes");
    return platform::terminationSignal();
}

[[maybe_unused]] const bool childRoles =
    testing_support::playRole("await-request", awaitRequest) || testing_support::playRole("stop-point", passStopPoint);

// The child, in a process group of its own so that the console's events can be aimed at it.
PROCESS_INFORMATION startChild(DWORD flags) {
    std::string line = "\"" + testing_support::thisProgram() + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &process)) {
        process.hProcess = nullptr;
    }
    return process;
}

DWORD exitCodeOf(PROCESS_INFORMATION& process) {
    DWORD code = 259;
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(WindowsTermination, ARaisedSignalIsARequestThatWakesTheEventLoop) {
    platform::catchTerminationSignals();
    platform::clearTerminationRequest();
    const int wake = platform::terminationWakeDescriptor();
    ASSERT_GE(wake, 0);
    EXPECT_FALSE(platform::terminationRequested());
    std::raise(SIGTERM);
    EXPECT_TRUE(platform::terminationRequested());
    EXPECT_EQ(platform::terminationSignal(), 15);
    EXPECT_THROW(platform::throwIfTerminationRequested(), platform::Interrupted);
    // The first request is the one kept.
    std::raise(SIGINT);
    EXPECT_EQ(platform::terminationSignal(), 15);
    DWORD waiting = 0;
    ASSERT_TRUE(PeekNamedPipe(reinterpret_cast<HANDLE>(_get_osfhandle(wake)), nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(waiting, 2u);
    platform::clearTerminationRequest();
    EXPECT_FALSE(platform::terminationRequested());
    EXPECT_TRUE(PeekNamedPipe(reinterpret_cast<HANDLE>(_get_osfhandle(wake)), nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(waiting, 0u);
    // Drained when empty: returns at once rather than waiting for a byte.
    platform::drainTerminationWakeups();
}

TEST(WindowsTermination, CtrlBreakFromTheConsoleIsATerminationRequest) {
    // A test run without a console (a CI job, ctest's pipes) gets one of its own to send on.
    if (GetConsoleWindow() == nullptr) AllocConsole();
    TempDir dir;
    const std::string result = dir.file("request");
    PROCESS_INFORMATION child{};
    {
        const ChildRole role("await-request", result);
        child = startChild(CREATE_NEW_PROCESS_GROUP);
    }
    ASSERT_NE(child.hProcess, nullptr);
    ASSERT_TRUE(testing_support::waitForFile(result + ".ready"));
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.dwProcessId)) {
        TerminateProcess(child.hProcess, 1);
        exitCodeOf(child);
        GTEST_SKIP() << "no console event can be sent here (error " << GetLastError() << ")";
    }
    const bool arrived = testing_support::waitForFile(result);
    if (!arrived) TerminateProcess(child.hProcess, 1);
    EXPECT_EQ(exitCodeOf(child), arrived ? 0u : 1u);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(testing_support::readFile(result), "15");
}

// A stop point with a number raises it, which is a request to end; without one it ends the
// process there and then, as a kill -9 does.
TEST(WindowsStopPoint, RaisesARequestOrEndsTheProcessAtOnce) {
    struct Case {
        const char* stopAt;
        DWORD exitCode;
    };
    for (const Case& c : {Case{"between-writes:15", 15}, Case{"between-writes:2", 2}, Case{"between-writes", 137},
                          Case{"elsewhere", 0}}) {
        SCOPED_TRACE(c.stopAt);
        SetEnvironmentVariableA("CLOCKFERRY_STOP_AT", c.stopAt);
        PROCESS_INFORMATION child{};
        {
            const ChildRole role("stop-point", "");
            child = startChild(0);
        }
        SetEnvironmentVariableA("CLOCKFERRY_STOP_AT", nullptr);
        ASSERT_NE(child.hProcess, nullptr);
        EXPECT_EQ(exitCodeOf(child), c.exitCode);
    }
}

}  // namespace
