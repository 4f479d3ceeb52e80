#pragma once
// What a program's exit status tells a scheduler or a script about how it ended.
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

}  // namespace common
