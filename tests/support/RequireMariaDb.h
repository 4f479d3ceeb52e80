#pragma once
// For tests that need the loopback MariaDB server (scripts/mariadb-server start, which
// scripts/test runs): without it they are skipped with the reason, except under CI (the
// environment variable CI set), where a missing server is a failure, so that the tests
// that reach a BioStar on a database server cannot silently stop running.
//
// Usage, in a test body or SetUp():
//   REQUIRE_MARIADB_SERVER();
#include "tests/fixtures/MariaDbBioStar.h"

#include <gtest/gtest.h>

#include <cstdlib>

#define REQUIRE_MARIADB_SERVER()                                                                       \
    do {                                                                                               \
        if (auto unavailable = ::fixtures::mariaDbUnavailable()) {                                     \
            if (std::getenv("CI")) FAIL() << *unavailable << " (CI is set: the server must be there)"; \
            GTEST_SKIP() << *unavailable;                                                              \
        }                                                                                              \
    } while (false)
