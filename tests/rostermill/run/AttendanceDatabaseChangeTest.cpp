// A database path given to `rostermill set-database`, put into the store and read back as the
// import reads it: the same path, in the connection file and in the registry alike.
#include "rostermill/run/AttendanceDatabaseChange.h"
#include "tests/fixtures/HourwiseStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace rostermill;

namespace {

struct PathCase {
    const char* name;
    const char* path;
    const char* folder;  // "" when the path is refused
    const char* file;
};
// GoogleTest finds this through the argument's namespace and uses it in failure messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class DatabasePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DatabasePath, IsSplitAsTheStoreReadsItBack) {
    const PathCase& c = GetParam();
    const std::optional<DatabaseFile> file = splitDatabasePath(c.path);
    // An empty folder marks a refused path. A bare name such as "HW.FDB" is refused for want of a
    // folder, and "/srv/hw/" for want of a file name.
    if (std::string(c.folder).empty()) {
        EXPECT_FALSE(file);
        return;
    }
    ASSERT_TRUE(file);
    EXPECT_EQ(file->folder, c.folder);
    EXPECT_EQ(file->name, c.file);

    // Runs the same round trip twice, each time in a fresh folder: with a connection file present
    // the store uses that file, and without one it uses the registry.
    for (const bool connectionFile : {true, false}) {
        testing_support::TempDir dir;
        const std::string folder = dir.file("program/");
        std::filesystem::create_directories(folder);
        testing_support::SilentSink sink;
        common::ConnectionSettingsStore store(common::StoreConfiguration::Rostermill, folder, dir.file("hklm"), sink);
        // Made before save(), since its existence decides where the settings go. The store object
        // comes first because it supplies the path.
        if (connectionFile) std::ofstream(store.connectionFilePath()) << "[Connection]\n";
        AttendanceLocation location;
        location.protocol = common::Protocol::TcpIp;
        location.server = "db1";
        location.path = file->folder;
        location.name = file->name;
        location.user = "IMPORTER";
        // The comma, blank, quotes and line feed are characters that a text file of settings could
        // cut or change; the password must come back exactly.
        location.password = platform::Secret(std::string("p,w \"x\"\n"));
        putLocation(store, location);
        ASSERT_TRUE(store.save());

        const AttendanceLocation read = loadAttendanceLocation(folder, dir.file("hklm"), sink);
        // Folder and name must join to the very path given: "C:\" and "Data/sub/HW.GDB" make
        // "C:\Data/sub/HW.GDB" again, with no separator added or lost.
        EXPECT_EQ(read.service(), std::string("db1:") + c.path) << (connectionFile ? "file" : "registry");
        EXPECT_EQ(read.password.reveal(), "p,w \"x\"\n");
        EXPECT_EQ(read.user, "IMPORTER");
        EXPECT_TRUE(read.unconfiguredIn.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DatabasePath,
    ::testing::Values(PathCase{"Posix", "/srv/hw/HW.FDB", "/srv/hw/", "HW.FDB"},
                      PathCase{"Windows", "C:\\Data\\HW.GDB", "C:\\Data\\", "HW.GDB"},
                      // Split at the last "\": the store would add a "\" after a folder ending in "/".
                      PathCase{"Mixed", "C:\\Data/sub/HW.GDB", "C:\\", "Data/sub/HW.GDB"},
                      PathCase{"Root", "/HW.FDB", "/", "HW.FDB"}, PathCase{"BareName", "HW.FDB", "", ""},
                      PathCase{"FolderOnly", "/srv/hw/", "", ""}, PathCase{"Empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
