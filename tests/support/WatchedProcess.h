#pragma once
// A program run with its standard output and error on a pseudo-terminal (as a person at a
// terminal runs it) or on a pipe (as a service or a script does), both streams in one, read
// as the program writes. The test is called back each time the program stops itself
// (SIGSTOP, as CLOCKFERRY_STOP_AT=<point>:19 makes it), and decides when it goes on.
//
//   const auto end = testing_support::runWatched({"/path/clockferry", "export"}, environment,
//                                                testing_support::Stream::Terminal, std::chrono::seconds(60),
//                                                [](pid_t pid) { ... ::kill(pid, SIGCONT); });
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

enum class Stream { Terminal, Pipe };

struct WatchedEnd {
    bool finished = false;  // false: still running at the deadline (then killed)
    int exitCode = -1;
    int signal = 0;      // the signal that ended it, or 0
    std::string output;  // standard output and error as written (a terminal's line ends as CR LF)
};

// arguments[0] is the program's path; environment holds "NAME=value" entries. A terminal is
// columns wide.
WatchedEnd runWatched(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      Stream stream, std::chrono::milliseconds deadline,
                      const std::function<void(pid_t)>& onStopped = {}, int columns = 100);

// The lines a terminal shows of output: a carriage return goes back to the line's start,
// what follows overwrites it, and trailing blanks are dropped.
std::vector<std::string> linesOnScreen(const std::string& output);

}  // namespace testing_support
