#pragma once
// Tests that need a server on loopback (the Firebird server, the MariaDB server) skip with a
// reason on a developer's machine where none runs, and fail under CI (the environment
// variable CI set), where the project's own scripts start them: a server that did not start
// must never pass as tests that did not run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testing_support {

inline bool runningUnderCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "0" && std::string(ci) != "false";
}

}  // namespace testing_support

// Ends the test (or its SetUp) for want of a server: a failure under CI, a skip elsewhere.
#define SKIP_OR_FAIL_WITHOUT_SERVER(reason)                               \
    do {                                                                  \
        if (testing_support::runningUnderCi()) FAIL() << reason;          \
        GTEST_SKIP() << reason << " (under CI, with CI set, this fails)"; \
    } while (0)
