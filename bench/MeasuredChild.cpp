/*
 * Forks, redirects standard input and output as asked, executes the program and turns what wait4
 * reports into figures; newlines in output files are counted separately. A setup failure in the
 * child reaches the parent only as a nonzero exit status, so it shows as ok being false.
 */
#include "bench/MeasuredChild.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ChildFigures runMeasured(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         const std::string& input, const std::string& output) {
    ChildFigures figures;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // putenv keeps the pointer it is given, so the strings must stay alive until execvp; the
        // child changes only its own copy of the environment.
        for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        if (!input.empty()) {
            const int fd = open(input.c_str(), O_RDONLY);
            if (fd < 0) _exit(126);
            dup2(fd, 0);
            close(fd);
        }
        if (!output.empty()) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(126);
            dup2(fd, 1);
            close(fd);
        }
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the stdio flush, which would write output
        // buffered by the parent a second time.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return figures;
    figures.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.peakKilobytes = usage.ru_maxrss;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    figures.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figures;
}

long long countLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    long long lines = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read comes up short and ends the loop, but gcount still covers its bytes.
        // "a\nb" counts as 1, since the tail has no newline.
        lines += std::count(buffer.data(), buffer.data() + in.gcount(), '\n');
    }
    return lines;
}

}  // namespace bench
