#include "platform/Termination.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <csignal>

namespace platform {

namespace {

// The numbers the POSIX programs report, so that the exit status (128 + the number) reads the
// same on both systems: Ctrl+C is SIGINT, a closed console window SIGHUP, Ctrl+Break, a
// logoff and a shutdown SIGTERM. The C runtime here has no SIGHUP.
constexpr int kInterrupt = SIGINT;
constexpr int kHangUp = 1;
constexpr int kTerminate = SIGTERM;

std::atomic<int> requestedSignal{0};
std::atomic<bool> installed{false};
int wakePipe[2] = {-1, -1};

void request(int signal) {
    int expected = 0;
    requestedSignal.compare_exchange_strong(expected, signal);
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const int written = _write(wakePipe[1], &byte, 1);
    }
}

// Windows calls the handler on a thread of its own, never inside a library's thread.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: request(kInterrupt); return TRUE;
        case CTRL_BREAK_EVENT: request(kTerminate); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            request(event == CTRL_CLOSE_EVENT ? kHangUp : kTerminate);
            // Windows ends the process as soon as this handler returns (or after its few
            // seconds of grace): the handler waits instead, so that the run rolls back and
            // the program leaves by itself, which ends this thread with it.
            Sleep(INFINITE);
            return TRUE;
        default: return FALSE;
    }
}

// raise(), as the stop points use it, reaches the C runtime's handlers only; they set the
// same request. Windows resets such a handler to the default before calling it.
void onRaisedSignal(int signal) {
    std::signal(signal, onRaisedSignal);
    request(signal);
}

void install() {
    for (int signal : {SIGINT, SIGTERM, SIGBREAK}) std::signal(signal, onRaisedSignal);
    // Added again after removal, and after the C runtime's own console handler (which the
    // line above may add): the handler added last is called first, so neither a library's
    // nor the runtime's takes the event away from this one.
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}  // namespace

void catchTerminationSignals() {
    // A pipe stands for the POSIX wake descriptor; reads of it never block once
    // drainTerminationWakeups has found it empty (it looks at what is there first).
    if (wakePipe[0] < 0 && _pipe(wakePipe, 256, _O_BINARY | _O_NOINHERIT) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    install();
    installed = true;
}

void reassertTerminationSignals() {
    if (installed) install();
}

// The console's events come on a thread of Windows' own, so no thread of the program or of
// a library is ever interrupted by one: there is nothing to hold away.
TerminationSignalsHeld::TerminationSignalsHeld() : saved_{} {}

TerminationSignalsHeld::~TerminationSignalsHeld() = default;

void takeTerminationSignalsInThisThread() {}

bool terminationRequested() { return requestedSignal.load() != 0; }

int terminationSignal() { return requestedSignal.load(); }

int terminationWakeDescriptor() { return wakePipe[0]; }

void throwIfTerminationRequested() {
    if (terminationRequested()) throw Interrupted();
}

void drainTerminationWakeups() {
    if (wakePipe[0] < 0) return;
    // An anonymous pipe cannot be made non-blocking: only the bytes already in it are read.
    const HANDLE pipe = reinterpret_cast<HANDLE>(_get_osfhandle(wakePipe[0]));
    DWORD waiting = 0;
    char drain[64];
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
        const unsigned int take = waiting < sizeof drain ? waiting : sizeof drain;
        if (_read(wakePipe[0], drain, take) <= 0) break;
    }
}

void clearTerminationRequest() {
    requestedSignal = 0;
    drainTerminationWakeups();
}

}  // namespace platform
