// The guards every program sets up at its start, each tried in a child process of its own so
// that the test process keeps its own settings.
#include "platform/DurableFile.h"
#include "platform/ProcessGuards.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// The child's exit status: 0 when check held.
int inChild(const std::function<bool()>& check) {
    const pid_t pid = ::fork();
    if (pid == 0) _exit(check() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

TEST(ProcessGuards, NoCoreFileHoldsTheProcessesMemory) {
    EXPECT_EQ(inChild([] {
                  platform::keepSecretsOutOfCoreFiles();
                  return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
              }),
              0);
}

TEST(ProcessGuards, AFileSizeLimitIsAWriteErrorNotTheEndOfTheProgram) {
    testing_support::TempDir dir;
    const std::string path = dir.file("Clocks.dat");
    EXPECT_EQ(inChild([&] {
                  platform::turnFileSizeLimitIntoWriteErrors();
                  const rlimit limit{100, 100};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  try {
                      platform::AppendFile file(path);
                      file.write(std::string(200, 'x'));
                      file.sync();
                      return false;
                  } catch (const platform::FileError& e) {
                      return std::string(e.what()).find(path) != std::string::npos;
                  }
              }),
              0)
        << "the child ended by SIGXFSZ, or the write did not fail naming the file";
}

}  // namespace
