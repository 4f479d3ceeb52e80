#pragma once
// A request to end the program (SIGTERM, SIGINT, SIGHUP: a scheduler's time limit, Ctrl+C, a
// closed terminal) becomes a flag that the program looks at, never an end in the middle of
// a write: a run in progress ends as an early end (rolled back), then the program exits.
//
// The handlers only set the flag and wake the event loop through a pipe. Libraries that
// install handlers of their own when they load (the Firebird client does, for SIGINT and
// SIGTERM) are overruled by calling catchTerminationSignals() again after they have loaded.
#include <stdexcept>

namespace platform {

// Installs the handlers (again, when called again). Safe to call at any time.
void catchTerminationSignals();
// Installs them again only when catchTerminationSignals() was called before; for code that
// loads a library which installs handlers of its own.
void reassertTerminationSignals();

bool terminationRequested();
// The signal that asked, or 0.
int terminationSignal();
// A file descriptor that becomes readable when a request arrives, for an event loop; -1
// before catchTerminationSignals().
int terminationWakeDescriptor();
// Empties the wake descriptor once the event loop has seen it readable.
void drainTerminationWakeups();

// Thrown by work that checks for a request at its safe points.
class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("The program was asked to end.") {}
};

void throwIfTerminationRequested();

// For tests: forget an earlier request.
void clearTerminationRequest();

}  // namespace platform
