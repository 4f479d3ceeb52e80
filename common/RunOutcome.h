#pragma once
// How a run of either program ended, and the exit status a program ends with after it.
#include "common/ExitStatus.h"

namespace common {

enum class RunOutcome {
    Completed,              // reached its end (also when it found nothing new)
    ValuesRefused,          // an import that reached its end without the rows whose values were refused
    Refused,                // a run was already in progress in this process; nothing happened
    Locked,                 // another run holds the lock (settings file or attendance database)
    NoReaders,              // no reader is set up (Clockferry)
    BadSettings,            // a settings value cannot enter a statement or would lose data
    NotWritable,            // a settings, clock or lock file that cannot be written
    BioStarUnreachable,     // "Error opening database [...]" for BioStar
    BioStarFailed,          // a BioStar statement or fetch failed
    AttendanceUnreachable,  // "Error opening database [...]" for the attendance database
    AttendanceFailed,       // the attendance database failed during the run
    Cancelled,              // the Cancel question answered Yes
    Interrupted,            // a termination request (SIGTERM, SIGINT, SIGHUP)
    PunchLoaderFailed,      // an export that completed, but Punch Loader could not start or failed
    Failed,                 // any other failure; its box says what
};

// The status a program ends with after a run that ended so; an interrupted run ends with
// 128 + the signal that asked.
int exitStatusFor(RunOutcome outcome);

// The outcome's name as the run history and the status commands give it ("Completed").
const char* outcomeName(RunOutcome outcome);

}  // namespace common
