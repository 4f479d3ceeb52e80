#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/FileLock.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

using platform::FileLock;
using testing_support::TempDir;

namespace {

// A child process that takes the lock, says so through a file, and holds it until killed.
pid_t holdInChild(const std::string& lockPath, const std::string& readyPath) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        FileLock lock = FileLock::tryAcquire(lockPath, "Clockferry");
        if (!lock.held()) ::_exit(1);
        testing_support::writeFile(readyPath, "ready");
        while (true) ::pause();
    }
    return pid;
}

TEST(FileLock, OneHolderAtATimeAndTheOtherIsToldWho) {
    TempDir dir;
    const std::string path = dir.file("Clockferry.INI.lock");
    FileLock first = FileLock::tryAcquire(path, "Clockferry");
    ASSERT_TRUE(first.held());
    FileLock second = FileLock::tryAcquire(path, "Clockferry");
    EXPECT_FALSE(second.held());
    EXPECT_FALSE(second.failed());
    EXPECT_EQ(second.holder(), "Clockferry, process " + std::to_string(::getpid()));
    first.release();
    EXPECT_TRUE(FileLock::tryAcquire(path, "Clockferry").held());
}

TEST(FileLock, ALockHeldByAKilledProcessIsFreeAtOnce) {
    TempDir dir;
    const std::string path = dir.file("lock");
    const pid_t child = holdInChild(path, dir.file("ready"));
    ASSERT_TRUE(testing_support::waitForFile(dir.file("ready")));
    const FileLock whileHeld = FileLock::tryAcquire(path, "Rostermill");
    EXPECT_FALSE(whileHeld.held());
    EXPECT_EQ(whileHeld.holder(), "Clockferry, process " + std::to_string(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(FileLock::tryAcquire(path, "Rostermill").held());
}

TEST(FileLock, ALockFileThatCannotBeMadeSaysWhy) {
    TempDir dir;
    const FileLock lock = FileLock::tryAcquire(dir.file("no such folder/lock"), "Clockferry");
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.failed());
    EXPECT_NE(lock.holder().find("No such file or directory"), std::string::npos) << lock.holder();
}

// A lock file in a folder everyone may write to could be replaced by a link to someone's
// file, which writing the holder's name would then overwrite: a link is refused instead.
TEST(FileLock, ALinkInTheLockFilesPlaceIsRefused) {
    TempDir dir;
    testing_support::writeFile(dir.file("precious"), "keep me");
    ASSERT_EQ(::symlink(dir.file("precious").c_str(), dir.file("lock").c_str()), 0);
    const FileLock lock = FileLock::tryAcquire(dir.file("lock"), "Rostermill");
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.failed());
    EXPECT_EQ(testing_support::readFile(dir.file("precious")), "keep me");
}

}  // namespace
