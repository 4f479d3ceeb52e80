#include "platform/Launcher.h"

#include "platform/FileStatus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

std::vector<char*> argumentVector(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The child starts in a session of its own with no signal blocked and the signals a
// program expects to end it at their defaults, whatever this process set up for itself
// (its termination watch blocks some, its sockets ignore SIGPIPE).
class SpawnAttributes {
public:
    SpawnAttributes() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXFSZ, SIGCHLD}) sigaddset(&defaults, signal);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

ProgramEnd endOf(int status) {
    ProgramEnd end;
    if (WIFSIGNALED(status)) {
        end.kind = ProgramEnd::Kind::Signalled;
        end.signal = WTERMSIG(status);
        const char* name = ::strsignal(end.signal);
        end.cause = name != nullptr ? name : "signal " + std::to_string(end.signal);
    } else {
        end.kind = ProgramEnd::Kind::Exited;
        end.exitStatus = WEXITSTATUS(status);
    }
    return end;
}

}  // namespace

void startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = argumentVector(program, arguments);

    // Fork twice: the grandchild runs the program and is adopted by init, the child exits
    // at once and is reaped here, so no zombie is left whatever the program does.
    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0) {
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
}

ProgramEnd runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::function<bool()>& keepWaiting) {
    std::vector<char*> argv = argumentVector(program, arguments);
    const SpawnAttributes attributes;
    pid_t child = 0;
    // posix_spawn reports a failed exec itself (missing, not executable, not a format the
    // system runs), so a program that never ran is told apart from one that failed.
    const int error = ::posix_spawn(&child, program.c_str(), nullptr, attributes.get(), argv.data(), environ);
    if (error != 0) {
        ProgramEnd end;
        end.cause = systemErrorText(error);
        return end;
    }
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return endOf(status);
        if (ended < 0 && errno != EINTR) {
            // Reaped elsewhere: how it ended cannot be known.
            ProgramEnd end;
            end.kind = ProgramEnd::Kind::StillRunning;
            end.processId = child;
            return end;
        }
        if (!keepWaiting()) {
            // Reaped in the background when it ends, so that no zombie stays behind.
            std::thread([child] {
                int ignored = 0;
                while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {}
            }).detach();
            ProgramEnd end;
            end.kind = ProgramEnd::Kind::StillRunning;
            end.processId = child;
            return end;
        }
        const timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

}  // namespace platform
