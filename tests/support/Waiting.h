#pragma once
// Waiting in tests that have no event loop: for a condition, or for a file that another
// process writes (started programs are never waited for).
#include <chrono>
#include <functional>
#include <string>

namespace testing_support {

// True as soon as the condition holds; false when it did not within the time.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

bool waitForFile(const std::string& path, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace testing_support
