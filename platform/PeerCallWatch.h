#pragma once
// Watches, from a thread of its own, the calls a connection makes to its server, and cuts
// short one that must not go on: when the program is asked to end (platform/Termination),
// and, when a limit is set, when the server has given no answer for that long. A call is
// cut short by the client's own cancel first; when that has not ended it within a short
// grace (a frozen server answers no cancel, and some clients wait for the cancel's own
// answer), the connection's sockets are shut down, so the call fails as on a broken
// connection. Either way the call returns to its caller with an error, and the caller, seeing
// why in ending(), unwinds as it does for any failure: what it wrote is rolled back.
//
// "No answer" means no byte received on the connection's TCP sockets and no work done by the
// calling thread: a large result that keeps arriving never counts as no answer, however long
// it takes.
//
//   platform::PeerCallWatch watch(sockets, std::chrono::seconds(120));
//   SQLRETURN rc = watch.watched([&] { return SQLExecute(statement); }, [&] { SQLCancel(statement); });
//   if (watch.ending() == platform::PeerCallWatch::Ending::Terminated) throw platform::Interrupted();
#include "platform/PeerSockets.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

class PeerCallWatch {
public:
    // How the last watched call ended.
    enum class Ending { Answered, Terminated, NoAnswer, Stopped };

    // noAnswerLimit 0: a call may wait for the server as long as it takes.
    explicit PeerCallWatch(PeerSockets sockets = {}, std::chrono::seconds noAnswerLimit = std::chrono::seconds(0));
    // For the call that makes the connection, whose sockets are not known before it returns:
    // they are the sockets opened since openBefore was taken, looked up when they are needed.
    explicit PeerCallWatch(std::vector<SocketIdentity> openBefore);
    ~PeerCallWatch();
    PeerCallWatch(const PeerCallWatch&) = delete;
    PeerCallWatch& operator=(const PeerCallWatch&) = delete;

    // The connection's sockets (empty for a watch made with openBefore).
    const PeerSockets& sockets() const { return sockets_; }

    void setNoAnswerLimit(std::chrono::seconds limit);
    std::chrono::seconds noAnswerLimit() const;

    // Runs call (on this thread) under watch; cancel is what asks the client to stop it, called
    // from the watching thread while call is in progress. Returns what call returns; once it
    // has returned, no cancel is running any more.
    template <class Call>
    auto watched(Call&& call, std::function<void()> cancel) {
        const Scope scope(*this, std::move(cancel));
        return call();
    }

    // Why the last watched call ended: Answered unless it was cut short.
    Ending ending() const;

    // Cuts short the call in progress, and any call made until clearStop(), as a request to
    // end does (Ending::Stopped): for a caller on another thread that no longer wants the
    // answer (a user's cancel while a statement runs). Callable from any thread.
    void stop();
    void clearStop();

    // The watched call's grace between the cancel and shutting the sockets down.
    static constexpr std::chrono::milliseconds kCancelGrace{1500};

private:
    class Scope {
    public:
        Scope(PeerCallWatch& watch, std::function<void()> cancel);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PeerCallWatch& watch_;
    };

    void begin(std::function<void()> cancel);
    void end();
    void watch();
    // Whether the server or the calling thread did anything since the last look.
    bool sawActivity();
    void cutShort(std::unique_lock<std::mutex>& lock, Ending why);
    PeerSockets currentSockets() const;

    PeerSockets sockets_;
    std::optional<std::vector<SocketIdentity>> openBefore_;
    std::chrono::seconds noAnswerLimit_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::thread watcher_;
    bool quit_ = false;
    bool inCall_ = false;
    bool cuttingShort_ = false;
    bool stopRequested_ = false;
    std::function<void()> cancel_;
    Ending ending_ = Ending::Answered;
    std::thread::native_handle_type caller_{};
    std::chrono::steady_clock::time_point lastActivity_;
    std::uint64_t lastBytes_ = 0;
    long long lastCpuNanoseconds_ = 0;
};

}  // namespace platform
