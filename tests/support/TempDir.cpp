/*
 * Gives tests a folder of their own, whole-file reading and writing, a child process without
 * root's rights, and a hold on a file's immutable flag. The folder and the flag are tied to the
 * life of their objects. An immutable file cannot be removed, so an Immutable must end before the
 * TempDir that holds its file.
 */
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
    // mkdtemp writes the name it chose over the six X's, so the string must be modifiable.
    std::string pattern = (std::filesystem::temp_directory_path() / "cf-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    // World-readable and traversable, so that an unprivileged child can reach what a test
    // makes inside it.
    chmod(pattern.c_str(), 0755);
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

int runUnprivileged(int (*body)(void*), void* argument) {
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The group goes first, because after setuid the process has no right left to change it.
        // The child leaves through _exit, so the exit handlers it inherited from the test program
        // do not run.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(120);
        _exit(body(argument));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 121;
}

namespace {

bool setImmutable(const std::string& path, bool immutable) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The other flags of the file are read first and written back as they were.
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace

Immutable::Immutable(std::string path) : path_(std::move(path)) { held_ = setImmutable(path_, true); }

Immutable::~Immutable() {
    if (held_) setImmutable(path_, false);
}

}  // namespace testing_support
