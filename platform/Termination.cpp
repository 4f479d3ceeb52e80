/*
 * Records the first termination signal in an atomic flag and writes a byte to a pipe, so that
 * ordinary code can poll the flag or wait on the read end. Draining the pipe leaves the request
 * standing; clearTerminationRequest() resets both.
 */
#include "platform/Termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <pthread.h>

namespace platform {

namespace {

std::atomic<int> requestedSignal{0};
std::atomic<bool> installed{false};
int wakePipe[2] = {-1, -1};

// Runs in signal context, so it keeps to an atomic and write(), and puts errno back for the code
// it interrupted.
void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    int expected = 0;
    // The exchange succeeds only from 0: a SIGINT after SIGTERM leaves SIGTERM recorded.
    requestedSignal.compare_exchange_strong(expected, signal);
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

void install() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by a request go on: the flag is looked at where it is safe.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void catchTerminationSignals() {
    // A second call keeps the existing pipe, so a descriptor already given out stays valid.
    // Non-blocking ends keep the handler from hanging on a full pipe and let the drain loop stop
    // at an empty one.
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    install();
    installed = true;
}

void reassertTerminationSignals() {
    if (installed) install();
}

namespace {

sigset_t terminationSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
    return set;
}

}  // namespace

TerminationSignalsHeld::TerminationSignalsHeld() {
    static_assert(sizeof(sigset_t) <= sizeof saved_);
    const sigset_t set = terminationSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(saved_));
}

// Restores the saved mask instead of unblocking, so nested holders keep the signals blocked until
// the outermost ends.
TerminationSignalsHeld::~TerminationSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

void takeTerminationSignalsInThisThread() {
    const sigset_t set = terminationSignalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool terminationRequested() { return requestedSignal.load() != 0; }

int terminationSignal() { return requestedSignal.load(); }

int terminationWakeDescriptor() { return wakePipe[0]; }

void throwIfTerminationRequested() {
    if (terminationRequested()) throw Interrupted();
}

void drainTerminationWakeups() {
    if (wakePipe[0] < 0) return;
    char drain[64];
    while (::read(wakePipe[0], drain, sizeof drain) > 0) {}
}

void clearTerminationRequest() {
    requestedSignal = 0;
    drainTerminationWakeups();
}

}  // namespace platform
