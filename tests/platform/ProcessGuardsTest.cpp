// The guards every program sets up at its start, each tried in a child process of its own so
// that the test process keeps its own settings.
#include "platform/DurableFile.h"
#include "platform/ProcessGuards.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

TEST(ProcessGuards, AnOpenUmaskStillKeepsNewFilesFromOthers) {
    testing_support::TempDir dir;
    const std::string path = dir.file("Clockferry.INI");
    EXPECT_EQ(inChild([&] {
                  ::umask(0);
                  platform::keepNewFilesFromOthers();
                  // As a library that asks for no particular mode makes its files.
                  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
                  if (fd < 0) return false;
                  ::close(fd);
                  struct stat info {};
                  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) == 0 &&
                         (info.st_mode & S_IWUSR) != 0;
              }),
              0);
}

}  // namespace
