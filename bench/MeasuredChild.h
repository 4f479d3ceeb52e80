#pragma once
// A program run to its end as a process of its own, measured from outside: its whole time
// and its peak resident size, as a user's run costs them.
#include <string>
#include <vector>

namespace bench {

struct ChildFigures {
    bool ok = false;         // exited by itself with status 0
    double wallSeconds = 0;  // measured by the parent, process start to exit
    double cpuSeconds = 0;   // user and system time of the child and its threads: on a busy
                             // machine the figure that other work does not stretch
    long peakKilobytes = 0;  // the child's peak resident size
};

// Runs arguments (found on PATH) to their end, standard input and output from and to files
// when named, the environment changed by the entries given ("NAME=value").
ChildFigures runMeasured(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                         const std::string& input = {}, const std::string& output = {});

// The lines in a file, counted by their newlines.
long long countLines(const std::string& path);

}  // namespace bench
