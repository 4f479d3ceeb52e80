// Replacing a settings file on Windows: MoveFileExW over the old file, which refuses where
// the file is read-only or held by a program that does not share it, and leaves nothing
// behind either way.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/DurableFile.h"
#include "platform/IniFile.h"
#include "platform/win32/WideText.h"
#include "tests/support/TempDir.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The order of a directory listing is unspecified, so the names are sorted before they are
// compared. Comparing the whole list is what shows a temporary file left behind.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A handle another program keeps on the file while it is replaced.
class HeldOpen {
public:
    // The sharing flags state what other handles may do while this one is open. Replacing or
    // removing the file needs FILE_SHARE_DELETE among them.
    HeldOpen(const std::string& path, DWORD sharing)
        : handle_(CreateFileW(platform::wideFromCodePage(path).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    // Tests assert this first: had the open failed, nothing would stand in the way of the
    // replacement and the test would prove nothing.
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    std::string read() const {
        char buffer[256];
        DWORD got = 0;
        SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
        ReadFile(handle_, buffer, sizeof buffer, &got, nullptr);
        return std::string(buffer, got);
    }

private:
    HANDLE handle_;
};

TEST(AtomicFile, AReadOnlyFileIsNotReplacedButAnUnchangedWriteSucceeds) {
    TempDir dir;
    const std::string path = dir.file("x.INI");
    writeFile(path, "[S]\r\nK=1\r\n");
    ASSERT_TRUE(SetFileAttributesW(platform::wideFromCodePage(path).c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        platform::writeFileAtomically(path, "new");
        FAIL() << "replaced";
    } catch (const platform::FileError& error) {
        // The whole message is compared, so the path, the quotes and the wording of the reason are
        // all fixed by this test.
        EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + path + "\": Access denied");
    }
    platform::IniFile ini(path);
    EXPECT_THROW(ini.writeString("S", "K", "2"), platform::IniWriteError);
    // The value equals the one in the file, so success on a read-only file means that no
    // replacement is attempted when nothing changes. The line above, with "2", has to write and so
    // throws.
    EXPECT_NO_THROW(ini.writeString("S", "K", "1")) << "nothing to write, as on Windows";
    EXPECT_EQ(readFile(path), "[S]\r\nK=1\r\n");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"x.INI"});
    // Windows refuses to delete a read-only file, so the attribute is cleared before the folder
    // object goes out of scope.
    SetFileAttributesW(platform::wideFromCodePage(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Windows keeps an open file's name until its last handle closes, so a reader (another
// program reading the settings) holds the replacement off: the write waits for it a moment.
TEST(AtomicFile, AReaderThatLetsGoSoonDelaysTheReplacementButDoesNotFailIt) {
    TempDir dir;
    const std::string path = dir.file("x.INI");
    writeFile(path, "old");
    // Held through a pointer so that the other thread can close the handle at a moment of its
    // choosing, by resetting it.
    auto reader = std::make_unique<HeldOpen>(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(reader->held());
    std::thread lettingGo([&] {
        // Long enough for the write to begin while the file is still held, and short enough to end
        // within the time the write is willing to wait.
        Sleep(100);
        reader.reset();
    });
    // The macro catches an exception as well as reporting it, so join is reached either way.
    // Leaving with the thread still joinable would end the whole program.
    EXPECT_NO_THROW(platform::writeFileAtomically(path, "new"));
    lettingGo.join();
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"x.INI"});
}

TEST(AtomicFile, AFileHeldWithoutSharingItsRemovalIsLeftWholeAndNamed) {
    TempDir dir;
    const std::string path = dir.file("x.INI");
    writeFile(path, "old");
    {
        // FILE_SHARE_READ without FILE_SHARE_DELETE, and held for the whole attempt, so waiting
        // cannot help. The block closes the handle before the content is checked.
        HeldOpen holder(path, FILE_SHARE_READ);
        ASSERT_TRUE(holder.held());
        try {
            platform::writeFileAtomically(path, "new");
            FAIL() << "replaced";
        } catch (const platform::FileError& error) {
            // The reason after the colon is left open; the test fixes the part that names the
            // file.
            EXPECT_EQ(std::string(error.what()).rfind("Cannot write file \"" + path + "\": ", 0), 0u) << error.what();
        }
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"x.INI"});
}

TEST(AtomicFile, ReadingTellsMissingFromEmptyAndAFolderFromBoth) {
    TempDir dir;
    // Starts with text in it, so that finding it empty further down proves the read cleared it,
    // not that it was never filled.
    std::string content = "stale";
    EXPECT_FALSE(platform::readWholeFile(dir.file("missing"), content));
    // Windows has separate errors for a missing file and a missing folder on the way to it. Both
    // must count as "not there" and return false, not throw.
    EXPECT_FALSE(platform::readWholeFile(dir.file("missing\\below"), content));
    writeFile(dir.file("empty"), "");
    EXPECT_TRUE(platform::readWholeFile(dir.file("empty"), content));
    EXPECT_TRUE(content.empty());
    // A folder exists but has no content to read, so it is an error and not a false, which would
    // be taken for a missing file.
    EXPECT_THROW(platform::readWholeFile(dir.path(), content), std::runtime_error);
}

TEST(AtomicFile, StaleTemporariesOfEndedWritersGoThoseOfLivingOnesStay) {
    TempDir dir;
    const std::string path = dir.file("x.INI");
    // The process id inside the name decides whether a temporary is stale. This test's own id is
    // certain to belong to a running process.
    const std::string living = ".x.INI.tmp-" + std::to_string(GetCurrentProcessId()) + "-0";
    // No process has an id that is not a multiple of four.
    const std::string ended = ".x.INI.tmp-4294967283-0";
    // ".y.INI.tmp-1-0" belongs to another settings file, so cleaning up for x.INI must leave it
    // whatever its process id; x.INI itself must stay too.
    for (const std::string& name : {living, ended, std::string("x.INI"), std::string(".y.INI.tmp-1-0")})
        writeFile(dir.file(name), "");
    platform::removeStaleTemporaries(path);
    std::vector<std::string> expected{".x.INI.tmp-" + std::to_string(GetCurrentProcessId()) + "-0", ".y.INI.tmp-1-0",
                                      "x.INI"};
    // Sorted the same way as folderEntries, so the comparison does not depend on where this
    // process id falls in the order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(dir.path()), expected);
}

}  // namespace
