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
    kExitValuesRefused = 7,     // an import that completed, without the rows whose values were refused
    kExitSignalBase = 128,      // ended by a signal: 128 + its number, as shells report it
};

inline int exitStatusForSignal(int signal) { return kExitSignalBase + signal; }

// The statuses as a program's --help and the README list them: each program names only the
// statuses it can end with, in its own terms.
enum class StatusListFor { Clockferry, Rostermill };

inline std::string exitStatusHelp(StatusListFor program) {
    const bool clockferry = program == StatusListFor::Clockferry;
    std::string text = "Exit status, when the program ends by itself or is told to end:\n";
    if (clockferry) {
        text +=
            "    0  the run completed (also when it found nothing new)\n"
            "    1  any other failure; the message says which. Also Punch Loader not started or\n"
            "       failed after an export: the clockings stay exported\n"
            "    2  refused settings (no reader, a value that cannot be used, no connection string)\n"
            "    3  BioStar unreachable or failing\n"
            "    5  the settings, clock or lock file cannot be written\n"
            "    6  another export holds the settings file\n";
    } else {
        text +=
            "    0  the import completed (also when it found nothing new)\n"
            "    1  any other failure; the message says which\n"
            "    2  refused settings (an employee number field or a department code that cannot be\n"
            "       used, no connection string)\n"
            "    3  BioStar unreachable or failing\n"
            "    4  the attendance database unreachable or failing\n"
            "    5  the settings file, or the attendance database settings, cannot be written\n"
            "    6  another import is writing to the attendance database\n"
            "    7  the import completed, but the attendance database refused the values of some\n"
            "       users; the run line names them, and their rows were not imported\n";
    }
    text +=
        "  128+N  ended by signal N (143 for SIGTERM, 130 for SIGINT, 129 for SIGHUP)\n"
        "Without a display (as from a scheduler) no box waits: each message, and one line per\n";
    text += clockferry ? "AUTO or TIMED" : "AUTO";
    text += " run, goes to standard error and to the system log.\n";
    return text;
}

}  // namespace common
