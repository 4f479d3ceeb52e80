#pragma once
// Starting another program without a shell, so that blanks or shell characters in a path
// or a setting can never change what runs. The program gets a session of its own, so that a
// Ctrl+C meant for the caller does not reach it.
//   - startProgram: the child is not waited for and leaves no zombie; a program that cannot
//     be started is not reported (Rostermill from the menu: it reports for itself);
//   - runProgram: whether the program could be started, and how it ended, for a caller that
//     must know (Punch Loader after an export).
#include <functional>
#include <string>
#include <vector>

namespace platform {

void startProgram(const std::string& program, const std::vector<std::string>& arguments);

// How a program run by runProgram ended.
struct ProgramEnd {
    enum class Kind {
        NotStarted,    // missing, not executable, not a program the system can run
        Exited,        // ended by itself with exitStatus
        Signalled,     // ended by signal
        StillRunning,  // the caller stopped waiting; the program goes on as processId
    };
    Kind kind = Kind::NotStarted;
    int exitStatus = 0;
    int signal = 0;
    long processId = 0;
    // NotStarted: the system's reason ("No such file or directory"); Signalled: the
    // signal's name ("Killed").
    std::string cause;
};

// Starts the program with the arguments and waits for its end, calling keepWaiting about
// every 20 ms meanwhile (a window handles its events there); when keepWaiting returns false
// the wait ends at once with StillRunning, the program left to run and reaped when it ends.
ProgramEnd runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::function<bool()>& keepWaiting);

}  // namespace platform
