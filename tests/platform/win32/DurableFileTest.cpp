// The clock file on Windows: appended at its end whoever else writes there, shared with the
// programs that read, rename or remove it meanwhile, and only ever a file on a disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/DurableFile.h"
#include "platform/win32/WideText.h"
#include "tests/support/TempDir.h"

using platform::AppendFile;
using platform::FileError;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Path to the wide form that the W functions of Windows take, converted the same way for each call
// in this file.
std::wstring wide(const std::string& path) { return platform::wideFromCodePage(path); }

TEST(AppendFile, AddsToWhatIsThereCreatesWhatIsNotAndCutsBack) {
    TempDir dir;
    const std::string path = dir.file("Clocks.dat");
    {
        AppendFile file(path);
        EXPECT_TRUE(file.created());
        file.write("kept\r\n");
        file.sync();
        file.close();
    }
    AppendFile file(path);
    EXPECT_FALSE(file.created());
    // "kept\r\n" is exactly 6 bytes: the line end is written as given, without translation.
    EXPECT_EQ(file.size(), 6u);
    file.write("dropped\r\n");
    // Cuts "dropped\r\n" off again, from 15 bytes back to 6. The next write must land at the new
    // end; at the old position it would leave a gap of nine zero bytes.
    file.truncate(6);
    file.write("after\r\n");
    file.sync();
    file.close();
    EXPECT_EQ(readFile(path), "kept\r\nafter\r\n");
}

TEST(AppendFile, EveryWriteGoesToTheEndWhoeverWroteLast) {
    TempDir dir;
    const std::string path = dir.file("Clocks.dat");
    AppendFile first(path);
    AppendFile second(path);
    first.write("1");
    second.write("2");
    // The first handle has written one byte itself, so writing at its own position would replace
    // the "2". The expected "123" needs each write to find the current end of the file.
    first.write("3");
    first.close();
    second.close();
    EXPECT_EQ(readFile(path), "123");
}

TEST(AppendFile, AnotherProgramMayRenameOrRemoveTheFileWhileItIsOpen) {
    TempDir dir;
    const std::string path = dir.file("Clocks.dat");
    AppendFile file(path);
    file.write("line\r\n");
    // A rename succeeds here only if the open handle shares deletion, which covers renaming as
    // well.
    EXPECT_TRUE(MoveFileExW(wide(path).c_str(), wide(dir.file("Taken.dat")).c_str(), 0)) << GetLastError();
    // The handle belongs to the file and not to its name, so this line follows the file to
    // Taken.dat.
    file.write("more\r\n");
    file.close();
    EXPECT_EQ(readFile(dir.file("Taken.dat")), "line\r\nmore\r\n");
    AppendFile again(dir.file("Taken.dat"));
    EXPECT_TRUE(DeleteFileW(wide(dir.file("Taken.dat")).c_str())) << GetLastError();
}

TEST(AppendFile, AFileThatCannotBeOpenedNamesItselfAndTheReason) {
    TempDir dir;
    const std::string path = dir.file("no such folder\\Clocks.dat");
    try {
        AppendFile file(path);
        FAIL() << "opened";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + path + "\". " + platform::systemErrorText(ERROR_PATH_NOT_FOUND));
        // The folder is what is missing, hence PATH_NOT_FOUND and not FILE_NOT_FOUND. The number
        // is kept beside the text for callers that decide by it.
        EXPECT_EQ(e.systemError(), ERROR_PATH_NOT_FOUND);
    }
    EXPECT_THROW(AppendFile{dir.path()}, FileError) << "a folder";
}

TEST(AppendFile, ADeviceIsRefusedAsNoRegularFile) {
    // The null device under its short name and its device path: opening either can succeed in
    // Windows, so the refusal has to come from a check of what was opened.
    for (const std::string device : {"NUL", "\\\\.\\NUL"}) {
        try {
            AppendFile file(device);
            FAIL() << device << " opened";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("It is not a regular file"), std::string::npos) << e.what();
        }
        EXPECT_THROW(platform::cutFileBack(device, 0), FileError) << device;
    }
}

TEST(EmptiedFile, CreatesOrEmptiesAndIgnoresFailures) {
    TempDir dir;
    writeFile(dir.file("Error.txt"), "something");
    { platform::EmptiedFile file(dir.file("Error.txt")); }
    // The block above closes the file before it is read back, and nothing was written to it:
    // opening alone emptied it.
    EXPECT_EQ(readFile(dir.file("Error.txt")), "");
    { platform::EmptiedFile file(dir.file("new.txt")); }
    EXPECT_TRUE(fileExists(dir.file("new.txt")));
    EXPECT_NO_THROW(platform::EmptiedFile(dir.file("missing folder\\Error.txt")));
}

TEST(CutFileBack, CutsOnlyALongerFileAndLeavesAMissingOneAlone) {
    TempDir dir;
    writeFile(dir.file("a"), "0123456789");
    platform::cutFileBack(dir.file("a"), 4);
    EXPECT_EQ(readFile(dir.file("a")), "0123");
    // Asking for 8 bytes of a 4-byte file must change nothing; setting the length blindly would
    // extend it to 8.
    platform::cutFileBack(dir.file("a"), 8);
    EXPECT_EQ(readFile(dir.file("a")), "0123");
    EXPECT_NO_THROW(platform::cutFileBack(dir.file("missing"), 0));
    // No error is not enough: a missing file must not be created by the attempt to cut it.
    EXPECT_FALSE(fileExists(dir.file("missing")));
}

TEST(RemoveFileDurably, RemovesAFileIgnoresAMissingOneAndRefusesAFolder) {
    TempDir dir;
    writeFile(dir.file("a"), "x");
    platform::removeFileDurably(dir.file("a"));
    EXPECT_FALSE(fileExists(dir.file("a")));
    // A second removal finds the wanted state already there, so it succeeds and a caller may
    // simply repeat it.
    EXPECT_NO_THROW(platform::removeFileDurably(dir.file("a")));
    CreateDirectoryW(wide(dir.file("sub")).c_str(), nullptr);
    try {
        platform::removeFileDurably(dir.file("sub"));
        FAIL() << "removed a folder";
    } catch (const FileError& e) {
        // The reason after the path is the system's and is left open; the test fixes the part
        // naming what could not be removed.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot remove file \"" + dir.file("sub") + "\". ", 0), 0u) << e.what();
    }
}

}  // namespace
