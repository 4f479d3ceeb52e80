#include "platform/Launcher.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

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

}  // namespace platform
