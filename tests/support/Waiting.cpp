/*
 * Polls a condition every 10 ms until it holds or the time is up, on the steady clock, which
 * changes of the system time do not move.
 */
#include "tests/support/Waiting.h"

#include "tests/support/TempDir.h"

#include <thread>

namespace testing_support {

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // Checked after the condition, so even a limit of zero tests it once.
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool waitForFile(const std::string& path, std::chrono::milliseconds limit) {
    return waitFor([&] { return fileExists(path); }, limit);
}

}  // namespace testing_support
