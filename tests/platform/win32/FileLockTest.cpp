// The run lock on Windows: one holder at a time whichever handle or process asks, the holder
// named to the others and to a look that takes nothing, and the lock free again the moment
// its holder is killed.
#include "platform/FileLock.h"
#include "tests/platform/win32/ChildRole.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using platform::FileLock;
using testing_support::ChildRole;
using testing_support::TempDir;

// Takes the lock named "<lock path>|<ready file>", says so through the ready file, and holds
// it until killed.
int holdLock(const std::string& argument) {
    const std::size_t bar = argument.find('|');
    FileLock lock = FileLock::tryAcquire(argument.substr(0, bar), "Clockferry");
    if (!lock.held()) return 1;
    testing_support::writeFile(argument.substr(bar + 1), "ready");
    Sleep(INFINITE);
    return 0;
}

[[maybe_unused]] const bool childRoles = testing_support::playRole("hold-lock", holdLock);

// A child holding the lock, killed when the test is done with it.
class Holder {
public:
    Holder(const std::string& lockPath, const std::string& readyPath) {
        const ChildRole role("hold-lock", lockPath + "|" + readyPath);
        std::string line = "\"" + testing_support::thisProgram() + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process_) != 0;
    }
    ~Holder() { kill(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool started() const { return started_; }
    unsigned long processId() const { return process_.dwProcessId; }
    void kill() {
        if (!started_) return;
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        started_ = false;
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

TEST(WindowsFileLock, OneHolderAtATimeAndTheOtherIsToldWho) {
    TempDir dir;
    const std::string path = dir.file("Clockferry.INI.lock");
    EXPECT_FALSE(FileLock::currentHolder(path).has_value());
    FileLock first = FileLock::tryAcquire(path, "Clockferry");
    ASSERT_TRUE(first.held()) << first.holder();
    const std::string me = "Clockferry, process " + std::to_string(GetCurrentProcessId());
    // Another handle of the same process is refused as another process would be.
    FileLock second = FileLock::tryAcquire(path, "Rostermill");
    EXPECT_FALSE(second.held());
    EXPECT_FALSE(second.failed());
    EXPECT_EQ(second.holder(), me);
    EXPECT_EQ(FileLock::currentHolder(path), me);
    // The look took nothing: the holder keeps it, and it is free once released.
    EXPECT_FALSE(FileLock::tryAcquire(path, "Rostermill").held());
    first.release();
    EXPECT_FALSE(FileLock::currentHolder(path).has_value());
    FileLock moved = FileLock::tryAcquire(path, "Rostermill");
    ASSERT_TRUE(moved.held());
    FileLock target = std::move(moved);
    EXPECT_TRUE(target.held());
    EXPECT_FALSE(FileLock::tryAcquire(path, "Clockferry").held());
}

TEST(WindowsFileLock, ALockHeldByAKilledProcessIsFreeAtOnce) {
    TempDir dir;
    const std::string path = dir.file("lock");
    Holder holder(path, dir.file("ready"));
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(testing_support::waitForFile(dir.file("ready")));
    const std::string named = "Clockferry, process " + std::to_string(holder.processId());
    const FileLock whileHeld = FileLock::tryAcquire(path, "Rostermill");
    EXPECT_FALSE(whileHeld.held());
    EXPECT_EQ(whileHeld.holder(), named);
    EXPECT_EQ(FileLock::currentHolder(path), named);
    holder.kill();
    EXPECT_FALSE(FileLock::currentHolder(path).has_value());
    EXPECT_TRUE(FileLock::tryAcquire(path, "Rostermill").held());
}

TEST(WindowsFileLock, ALockFileThatCannotBeMadeSaysWhy) {
    TempDir dir;
    const FileLock lock = FileLock::tryAcquire(dir.file("no such folder\\lock"), "Clockferry");
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.failed());
    EXPECT_NE(lock.holder().find("no such folder"), std::string::npos) << lock.holder();
    const FileLock onAFolder = FileLock::tryAcquire(dir.path(), "Clockferry");
    EXPECT_FALSE(onAFolder.held());
    EXPECT_TRUE(onAFolder.failed());
}

// The holder's bytes are whoever wrote the file's choice: shown escaped.
TEST(WindowsFileLock, AHoldersNameIsShownEscaped) {
    TempDir dir;
    const std::string path = dir.file("lock");
    FileLock first = FileLock::tryAcquire(path, "Clock\x1b[2Jferry");
    ASSERT_TRUE(first.held());
    const FileLock second = FileLock::tryAcquire(path, "Rostermill");
    EXPECT_EQ(second.holder().find('\x1b'), std::string::npos) << second.holder();
}

}  // namespace
