// The import lock's file: one per attendance database however its location is written,
// in the temporary folder the environment names.
#include "rostermill/run/ImportLock.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

using rostermill::importLockPath;

struct SameCase {
    const char* name;
    const char* first;
    const char* second;
    bool same;
};

void PrintTo(const SameCase& row, std::ostream* out) { *out << row.name; }

class ImportLockPathTest : public ::testing::TestWithParam<SameCase> {};

TEST_P(ImportLockPathTest, OneLockPerDatabase) {
    const auto& row = GetParam();
    EXPECT_EQ(importLockPath(fixtures::attendanceLocation(row.first)) ==
                  importLockPath(fixtures::attendanceLocation(row.second)),
              row.same)
        << importLockPath(fixtures::attendanceLocation(row.first)) << " / "
        << importLockPath(fixtures::attendanceLocation(row.second));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ImportLockPathTest,
    ::testing::Values(SameCase{"HostInAnotherCase", "HWSERVER:/data/HW.FDB", "hwserver:/data/HW.FDB", true},
                      SameCase{"AnotherHost", "one:/data/HW.FDB", "two:/data/HW.FDB", false},
                      SameCase{"PathOnAServerIsTheServers", "hwserver:/data/HW.FDB", "hwserver:/data/hw.fdb", false},
                      SameCase{"LocalDotDot", "/tmp/../tmp/HW.FDB", "/tmp/HW.FDB", true},
                      SameCase{"LocalAndServerAreApart", "/tmp/HW.FDB", "localhost:/tmp/HW.FDB", false},
                      SameCase{"AnotherFile", "/tmp/HW.FDB", "/tmp/HW2.FDB", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The lock files go where TMPDIR says, as the system's other temporary files do.
TEST(ImportLockFolder, HonoursTmpdir) {
    testing_support::TempDir dir;
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved ? saved : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    const std::string inTmpdir = importLockPath(fixtures::attendanceLocation("/data/HW.FDB"));
    ::setenv("TMPDIR", dir.file("missing").c_str(), 1);
    const std::string withoutFolder = importLockPath(fixtures::attendanceLocation("/data/HW.FDB"));
    if (saved) {
        ::setenv("TMPDIR", previous.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(inTmpdir.rfind(dir.path() + "rostermill-import-", 0), 0u) << inTmpdir;
    EXPECT_EQ(withoutFolder.rfind("/tmp/rostermill-import-", 0), 0u) << withoutFolder;
}

}  // namespace
