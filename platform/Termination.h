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

// Keeps the termination signals away from the calling thread while it lives, so that the
// threads a library starts meanwhile (the Firebird engine's, at its first attach) never
// receive them: a signal landing in a library's own thread breaks its waits (a semaphore
// wait returns early whatever SA_RESTART says) and can leave it spinning. A signal sent
// meanwhile waits for a thread that takes it: another thread of the program, or this one
// once the holder ends.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    unsigned char saved_[128];  // the thread's signal mask before (a sigset_t)
};

// Lets the calling thread take the termination signals again: for the program's own
// threads that watch for a request while the main thread is inside a library.
void takeTerminationSignalsInThisThread();

// For tests: forget an earlier request.
void clearTerminationRequest();

}  // namespace platform
