/*
 * Starts a program with its output on a pseudo-terminal or a pipe and follows it from one loop,
 * which by turns reads what has been written and asks waitpid for a change of state. Reading has
 * to go on while the program runs, or a full stream would block it. The loop ends when the program
 * has ended or has been killed at the deadline; what is left in the stream is read after that.
 */
#include "tests/support/WatchedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

namespace {

// Quiet means nothing came this time and more may follow; after Closed the stream is not read
// again.
enum class Reading { Read, Quiet, Closed };

// Reads what is there within the wait; Closed at the end of the stream (a terminal says EIO
// once the program and its children have let it go).
Reading readAvailable(int descriptor, std::string& output, int waitMilliseconds) {
    pollfd ready{descriptor, POLLIN, 0};
    // A poll cut short by a signal counts as Quiet too, and the caller simply comes round again.
    if (::poll(&ready, 1, waitMilliseconds) <= 0) return Reading::Quiet;
    char buffer[4096];
    const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
        return Reading::Read;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN) ? Reading::Quiet : Reading::Closed;
}

[[noreturn]] void execInChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                              int outputDescriptor, bool terminal) {
    // Only a session leader without a terminal can take one as its controlling terminal, so setsid
    // comes before the ioctl.
    if (terminal) {
        ::setsid();
        ::ioctl(outputDescriptor, TIOCSCTTY, 0);
    }
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(outputDescriptor, STDOUT_FILENO);
    ::dup2(outputDescriptor, STDERR_FILENO);
    // The pointers refer to the caller's strings, which stay in place until execve replaces the
    // process; both lists must end with a null.
    std::vector<char*> argv, envp;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    ::closefrom(3);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

}  // namespace

WatchedEnd runWatched(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      Stream stream, std::chrono::milliseconds deadline, const std::function<void(pid_t)>& onStopped,
                      int columns) {
    WatchedEnd end;
    int readEnd = -1, writeEnd = -1;
    if (stream == Stream::Terminal) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        if (::openpty(&readEnd, &writeEnd, nullptr, nullptr, &size) != 0) return end;
    } else {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return end;
        readEnd = pipeEnds[0];
        writeEnd = pipeEnds[1];
    }
    // The parent closes its copy of the write end straight after the fork, as the stream has no
    // end while a copy is open here.
    const pid_t pid = ::fork();
    if (pid == 0) execInChild(arguments, environment, writeEnd, stream == Stream::Terminal);
    ::close(writeEnd);
    if (pid < 0) {
        ::close(readEnd);
        return end;
    }

    const auto until = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    bool open = true;
    while (true) {
        // The 20 ms wait for output also sets the pace of the loop.
        if (open) open = readAvailable(readEnd, end.output, 20) != Reading::Closed;
        const pid_t changed = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
        if (changed == pid && WIFSTOPPED(status)) {
            // waitpid reports each stop once. If the callback leaves the program stopped, later
            // rounds see no change and the deadline ends it.
            if (onStopped)
                onStopped(pid);
            else
                ::kill(pid, SIGCONT);
            continue;
        }
        if (changed == pid) {
            end.finished = true;
            break;
        }
        // With the stream closed nothing above waits any more, so this keeps the loop from
        // spinning.
        if (!open) ::usleep(20000);
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
    }
    // What the program wrote last is still in the stream.
    while (open && readAvailable(readEnd, end.output, 200) == Reading::Read) {}
    ::close(readEnd);
    // After a kill at the deadline, signal is normally SIGKILL and exitCode stays -1.
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

// Each byte takes one column, and nothing wraps. For example "done 9\rok" gives "okne 9", as only
// the first two columns are overwritten.
std::vector<std::string> linesOnScreen(const std::string& output) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t column = 0;
    auto endLine = [&] {
        const std::size_t last = line.find_last_not_of(' ');
        lines.push_back(last == std::string::npos ? std::string() : line.substr(0, last + 1));
        line.clear();
        column = 0;
    };
    for (const char c : output) {
        if (c == '\n') {
            endLine();
        } else if (c == '\r') {
            column = 0;
        } else {
            if (column < line.size())
                line[column] = c;
            else
                line.push_back(c);
            ++column;
        }
    }
    // Text after the last newline is a line as well; output that ends in a newline adds no empty
    // one.
    if (!line.empty()) endLine();
    return lines;
}

}  // namespace testing_support
