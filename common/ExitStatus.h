#pragma once
// What a program's exit status tells a scheduler or a script about how it ended.
#include <string>

namespace common {

enum ExitStatus : int {
    kExitCompleted = 0,         // a complete run, also one that found nothing new
    kExitFailed = 1,            // any other failure; the box or the line says which
    kExitRefusedSettings = 2,   // settings that the run refused (no reader, a bad value)
    kExitBioStarFailed = 3,     // BioStar unreachable, or failing during the run
    kExitAttendanceFailed = 4,  // the attendance database unreachable or failing
    kExitFileNotWritable = 5,   // a settings, clock or lock file that cannot be written
    kExitLocked = 6,            // another run holds the lock
    kExitSignalBase = 128,      // ended by a signal: 128 + its number, as shells report it
};

inline int exitStatusForSignal(int signal) { return kExitSignalBase + signal; }

// The statuses as --help and the README list them; unattendedWords names the program's
// unattended modes ("AUTO or TIMED").
inline std::string exitStatusHelp(const std::string& unattendedWords) {
    return "Exit status, when the program ends by itself or is told to end:\n"
           "    0  the run completed (also when it found nothing new)\n"
           "    1  any other failure; the message says which\n"
           "    2  refused settings (no reader, a value that cannot be used, no connection string)\n"
           "    3  BioStar unreachable or failing\n"
           "    4  the attendance database unreachable or failing\n"
           "    5  a settings, clock or lock file that cannot be written\n"
           "    6  another run holds the lock\n"
           "  128+N  ended by signal N (143 for SIGTERM, 130 for SIGINT, 129 for SIGHUP)\n"
           "Without a display (as from a scheduler) no box waits: each message, and one line per\n" +
           unattendedWords + " run, goes to standard error and to the system log.\n";
}

}  // namespace common
