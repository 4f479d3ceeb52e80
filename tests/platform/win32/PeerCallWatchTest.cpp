// The watch on a database call on Windows, where no sockets can be found: the client's
// cancel alone cuts a call short, for a stop, a request to end, or a call that neither gets
// an answer nor works for the set time (told by the calling thread's CPU time).
#include "platform/PeerCallWatch.h"
#include "platform/Termination.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

using platform::PeerCallWatch;
using namespace std::chrono_literals;

// A call that waits (using no CPU) until cancelled, for twenty seconds at most; whether the
// cancel ended it.
bool waitForCancel(PeerCallWatch& watch) {
    std::atomic<bool> cancelled{false};
    return watch.watched(
        [&] {
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (!cancelled && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
            return cancelled.load();
        },
        [&] { cancelled = true; });
}

TEST(WindowsPeerCallWatch, AStopFromAnotherThreadCancelsTheCall) {
    PeerCallWatch watch;
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        watch.stop();
    });
    EXPECT_TRUE(waitForCancel(watch));
    stopper.join();
    EXPECT_EQ(watch.ending(), PeerCallWatch::Ending::Stopped);
}

TEST(WindowsPeerCallWatch, ACallWithNoAnswerForTheLimitIsCancelled) {
    PeerCallWatch watch({}, 1s);
    EXPECT_TRUE(waitForCancel(watch));
    EXPECT_EQ(watch.ending(), PeerCallWatch::Ending::NoAnswer);
}

TEST(WindowsPeerCallWatch, ACallThatKeepsWorkingIsNotCutShort) {
    PeerCallWatch watch({}, 1s);
    std::atomic<bool> cancelled{false};
    volatile unsigned long long sum = 0;
    watch.watched(
        [&] {
            const auto end = std::chrono::steady_clock::now() + 2500ms;
            while (!cancelled && std::chrono::steady_clock::now() < end) sum = sum + 1;
            return 0;
        },
        [&] { cancelled = true; });
    EXPECT_FALSE(cancelled.load());
    EXPECT_EQ(watch.ending(), PeerCallWatch::Ending::Answered);
}

TEST(WindowsPeerCallWatch, ARequestToEndCancelsTheCall) {
    platform::catchTerminationSignals();
    platform::clearTerminationRequest();
    PeerCallWatch watch;
    std::thread requester([] {
        std::this_thread::sleep_for(300ms);
        std::raise(SIGTERM);
    });
    EXPECT_TRUE(waitForCancel(watch));
    requester.join();
    EXPECT_EQ(watch.ending(), PeerCallWatch::Ending::Terminated);
    platform::clearTerminationRequest();
}

}  // namespace
