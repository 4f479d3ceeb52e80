#include "platform/PeerCallWatch.h"

#include "platform/Termination.h"

#include <pthread.h>
#include <time.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {

// How often a call in progress is looked at: a request to end is seen well within a second.
constexpr std::chrono::milliseconds kLookEvery{100};
// Work done by the calling thread below this is the bookkeeping of a thread that waits.
constexpr long long kWorkNanoseconds = 200'000;

#ifdef _WIN32
// Windows' threads library has no CPU clock for another thread: the kernel's count for the
// thread's handle, kept in units of 100 ns.
long long cpuNanosecondsOf(pthread_t thread) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(pthread_gethandle(thread), &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) * 100;
}
#else
long long cpuNanosecondsOf(pthread_t thread) {
    clockid_t clock{};
    timespec now{};
    if (::pthread_getcpuclockid(thread, &clock) != 0 || ::clock_gettime(clock, &now) != 0) return 0;
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}
#endif

}  // namespace

PeerCallWatch::Scope::Scope(PeerCallWatch& watch, std::function<void()> cancel) : watch_(watch) {
    watch_.begin(std::move(cancel));
}

PeerCallWatch::Scope::~Scope() { watch_.end(); }

PeerCallWatch::PeerCallWatch(PeerSockets sockets, std::chrono::seconds noAnswerLimit)
    : sockets_(std::move(sockets)), noAnswerLimit_(noAnswerLimit) {}

PeerCallWatch::PeerCallWatch(std::vector<SocketIdentity> openBefore)
    : openBefore_(std::move(openBefore)), noAnswerLimit_(0) {}

PeerSockets PeerCallWatch::currentSockets() const {
    return openBefore_ ? PeerSockets::openedSince(*openBefore_) : sockets_;
}

PeerCallWatch::~PeerCallWatch() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

void PeerCallWatch::setNoAnswerLimit(std::chrono::seconds limit) {
    const std::lock_guard<std::mutex> lock(mutex_);
    noAnswerLimit_ = limit;
}

std::chrono::seconds PeerCallWatch::noAnswerLimit() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return noAnswerLimit_;
}

PeerCallWatch::Ending PeerCallWatch::ending() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return ending_;
}

void PeerCallWatch::stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    changed_.notify_all();
}

void PeerCallWatch::clearStop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = false;
}

void PeerCallWatch::begin(std::function<void()> cancel) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        cancel_ = std::move(cancel);
        ending_ = Ending::Answered;
        inCall_ = true;
        caller_ = ::pthread_self();
        lastActivity_ = std::chrono::steady_clock::now();
        lastBytes_ = currentSockets().bytesReceived();
        lastCpuNanoseconds_ = cpuNanosecondsOf(caller_);
        // The thread starts with the first call, so a connection that is never used costs none.
        if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
    }
    changed_.notify_all();
}

void PeerCallWatch::end() {
    std::unique_lock<std::mutex> lock(mutex_);
    inCall_ = false;
    changed_.notify_all();
    // The cancel works on the caller's handles, which may be freed as soon as this returns.
    changed_.wait(lock, [this] { return !cuttingShort_; });
    cancel_ = nullptr;
}

bool PeerCallWatch::sawActivity() {
    const std::uint64_t bytes = currentSockets().bytesReceived();
    const long long cpu = cpuNanosecondsOf(caller_);
    const bool active = bytes != lastBytes_ || cpu - lastCpuNanoseconds_ >= kWorkNanoseconds;
    lastBytes_ = bytes;
    lastCpuNanoseconds_ = cpu;
    return active;
}

void PeerCallWatch::watch() {
    // Started while the calling thread may hold the termination signals away (during an
    // attach): this thread is the one left to take them then.
    takeTerminationSignalsInThisThread();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        if (!inCall_) {
            changed_.wait(lock);
            continue;
        }
        changed_.wait_for(lock, kLookEvery);
        if (quit_ || !inCall_) continue;
        const auto now = std::chrono::steady_clock::now();
        if (sawActivity()) lastActivity_ = now;
        if (terminationRequested()) {
            cutShort(lock, Ending::Terminated);
        } else if (stopRequested_) {
            cutShort(lock, Ending::Stopped);
        } else if (noAnswerLimit_.count() > 0 && now - lastActivity_ >= noAnswerLimit_) {
            cutShort(lock, Ending::NoAnswer);
        }
    }
}

void PeerCallWatch::cutShort(std::unique_lock<std::mutex>& lock, Ending why) {
    ending_ = why;
    cuttingShort_ = true;
    const std::vector<SocketIdentity> beforeCancel = openSockets();
    // The cancel runs on a thread of its own: a client may block in it (one that opens a
    // second connection to a server that does not answer), and the sockets must still be shut
    // down meanwhile.
    bool cancelled = false;
    std::function<void()> cancel = cancel_;
    std::thread canceller([&] {
        if (cancel) cancel();
        const std::lock_guard<std::mutex> guard(mutex_);
        cancelled = true;
        changed_.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + kCancelGrace;
    changed_.wait_until(lock, deadline, [&] { return !inCall_ && cancelled; });
    while (inCall_ || !cancelled) {
        currentSockets().shutDown(beforeCancel);
        changed_.wait_for(lock, kLookEvery, [&] { return !inCall_ && cancelled; });
    }
    lock.unlock();
    canceller.join();
    lock.lock();
    cuttingShort_ = false;
    changed_.notify_all();
}

}  // namespace platform
