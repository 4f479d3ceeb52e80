// The import lock's file: one per attendance database however its location is written, in
// the program folder, where another account can neither hold it nor plant it.
#include "platform/FileStatus.h"
#include "rostermill/run/ImportLock.h"
#include "tests/fixtures/AttendanceLocations.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

using rostermill::importLockPathBeside;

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
    const std::string settings = "/srv/program/Rostermill.INI";
    EXPECT_EQ(importLockPathBeside(settings, fixtures::attendanceLocation(row.first)) ==
                  importLockPathBeside(settings, fixtures::attendanceLocation(row.second)),
              row.same)
        << importLockPathBeside(settings, fixtures::attendanceLocation(row.first)) << " / "
        << importLockPathBeside(settings, fixtures::attendanceLocation(row.second));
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

// The lock sits beside the settings file, whatever TMPDIR says: a service with a private
// temporary folder and a desktop session must find the same lock.
TEST(ImportLockFolder, IsTheSettingsFolder) {
    testing_support::TempDir program;
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved ? saved : "";
    ::setenv("TMPDIR", program.file("elsewhere").c_str(), 1);
    const std::string path =
        importLockPathBeside(program.file("Rostermill.INI"), fixtures::attendanceLocation("/data/HW.FDB"));
    if (saved) {
        ::setenv("TMPDIR", previous.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(path.rfind(program.path() + "rostermill-import-", 0), 0u) << path;
}

// An installed program's folder is the system's and read-only to the service; its settings
// file is a link into the folder the service may write. The lock follows the link, so the
// service and a window started from the program folder share it.
TEST(ImportLockFolder, FollowsASettingsFileThatIsALink) {
    testing_support::TempDir program;
    testing_support::TempDir state;
    testing_support::writeFile(state.file("Rostermill.INI"), "");
    std::filesystem::create_symlink(state.file("Rostermill.INI"), program.file("Rostermill.INI"));
    const std::string path =
        importLockPathBeside(program.file("Rostermill.INI"), fixtures::attendanceLocation("/data/HW.FDB"));
    EXPECT_EQ(path.rfind(platform::canonicalPath(state.path()) + "/rostermill-import-", 0), 0u) << path;
}

struct Planting {
    std::string programFolder;
    std::string lockPath;
};

// As another local account: hold the lock by creating it first, or plant a link in its name.
int plantAsAnotherAccount(void* argument) {
    const auto& planting = *static_cast<Planting*>(argument);
    if (::open(planting.lockPath.c_str(), O_RDWR | O_CREAT, 0644) >= 0) return 1;
    return ::symlink("/etc/passwd", planting.lockPath.c_str()) == 0 ? 2 : 0;
}

// Another account on the machine may write to the folder the lock's folder sits in (as
// everyone may write to /tmp), but not to the program folder: it can neither take the lock
// first nor plant a link there, and the import takes its lock as usual.
TEST(ImportLockFolder, AnotherAccountCannotHoldOrPlantTheLock) {
    if (!testing_support::fileExists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    testing_support::TempDir parent;
    ::chmod(parent.path().c_str(), 01777);
    const std::string program = parent.file("program/");
    std::filesystem::create_directory(program);
    ::chmod(program.c_str(), 0755);
    const auto location = fixtures::attendanceLocation("/data/HW.FDB");
    Planting planting{program, importLockPathBeside(program + "Rostermill.INI", location)};
    EXPECT_EQ(testing_support::runUnprivileged(plantAsAnotherAccount, &planting), 0);
    const platform::FileLock lock = rostermill::takeImportLockBeside(program + "Rostermill.INI", location);
    EXPECT_TRUE(lock.held()) << lock.holder();
    EXPECT_FALSE(std::filesystem::is_symlink(planting.lockPath));
}

}  // namespace
