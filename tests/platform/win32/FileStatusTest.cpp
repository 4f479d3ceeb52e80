// What stands at a path on Windows, whether it can be written, read or run, and the paths the
// programs make from it.
#include "platform/FileStatus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using platform::FileKind;
using testing_support::TempDir;

// These tests make real files in a temporary folder of their own and compare what the platform
// functions answer with what was just put there. Windows is called directly for what the helpers
// do not make: a hard link, a subfolder, a read-only mark. An empty result has two meanings: from
// fileSize, fileIdentity and freeBytes it means there is no answer, from writeProblem, readProblem
// and runProblem it means nothing is in the way. The tests that only split paths work on text and
// need no files.
TEST(WindowsFileStatus, WhatStandsAtAPath) {
    TempDir dir;
    testing_support::writeFile(dir.file("file"), "12345");
    int error = 0;
    EXPECT_EQ(platform::fileKind(dir.file("file")), FileKind::File);
    EXPECT_EQ(platform::fileKind(dir.path()), FileKind::Folder);
    EXPECT_EQ(platform::fileKind(dir.file("missing"), &error), FileKind::Missing);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    // Windows gives a missing folder on the way another error code than a missing file, so the
    // kind must not hang on ERROR_FILE_NOT_FOUND alone.
    EXPECT_EQ(platform::fileKind(dir.file("no folder\\missing"), &error), FileKind::Missing);
    // NUL is a device name, so something answers to it that is neither a file nor a folder.
    EXPECT_EQ(platform::fileKind("NUL"), FileKind::Other);
    EXPECT_EQ(platform::fileSize(dir.file("file")), 5u);
    EXPECT_FALSE(platform::fileSize(dir.file("missing")).has_value());
    EXPECT_FALSE(platform::systemErrorText(ERROR_FILE_NOT_FOUND).empty());
}

TEST(WindowsFileStatus, OneFileHasOneIdentityWhateverItsName) {
    TempDir dir;
    testing_support::writeFile(dir.file("one"), "abc");
    testing_support::writeFile(dir.file("other"), "abc");
    // The new name comes first and the existing file second. Both names then lead to the same file
    // on disk, which a copy would not give.
    ASSERT_TRUE(CreateHardLinkA(dir.file("also one").c_str(), dir.file("one").c_str(), nullptr));
    const auto one = platform::fileIdentity(dir.file("one"));
    const auto alsoOne = platform::fileIdentity(dir.file("also one"));
    const auto other = platform::fileIdentity(dir.file("other"));
    ASSERT_TRUE(one && alsoOne && other);
    EXPECT_EQ(one->device, alsoOne->device);
    EXPECT_EQ(one->inode, alsoOne->inode);
    // Both files hold "abc", so the identity cannot come from the size or the content.
    EXPECT_NE(one->inode, other->inode);
    EXPECT_EQ(one->size, 3u);
    // Starting at -1 shows that the call itself sets the 0: a folder has no identity here, but
    // finding one is no system error.
    int error = -1;
    EXPECT_FALSE(platform::fileIdentity(dir.path(), &error).has_value());
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(platform::fileIdentity(dir.file("missing"), &error).has_value());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST(WindowsFileStatus, WriteReadAndRunProblems) {
    TempDir dir;
    testing_support::writeFile(dir.file("file"), "keep");
    testing_support::writeFile(dir.file("loader.bat"), "@echo off\r\n");
    EXPECT_FALSE(platform::writeProblem(dir.file("file")).has_value());
    // A file not there yet can be written if its folder exists. The check near the end of the test
    // makes sure that asking did not create it.
    EXPECT_FALSE(platform::writeProblem(dir.file("new file")).has_value());
    EXPECT_TRUE(platform::writeProblem(dir.file("no folder\\new file")).has_value());
    EXPECT_TRUE(platform::writeProblem(dir.path()).has_value());
    ASSERT_TRUE(SetFileAttributesA(dir.file("file").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(platform::writeProblem(dir.file("file")).has_value());
    // Windows refuses to delete a file marked read-only, so the mark is taken off again once it
    // has been tested.
    SetFileAttributesA(dir.file("file").c_str(), FILE_ATTRIBUTE_NORMAL);
    // Looking changed nothing.
    EXPECT_EQ(testing_support::readFile(dir.file("file")), "keep");
    EXPECT_FALSE(testing_support::fileExists(dir.file("new file")));

    EXPECT_FALSE(platform::readProblem(dir.file("file")).has_value());
    EXPECT_TRUE(platform::readProblem(dir.file("missing")).has_value());
    EXPECT_TRUE(platform::readProblem(dir.path()).has_value());
    char self[MAX_PATH * 4];
    // The test program is the one file here sure to be runnable. The returned length leaves out
    // the closing NUL, so it gives the string its exact size.
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    EXPECT_FALSE(platform::runProblem(std::string(self, length)).has_value());
    EXPECT_TRUE(platform::runProblem(dir.file("missing.exe")).has_value());
    EXPECT_TRUE(platform::runProblem(dir.file("loader.bat")).has_value());
    // The suffix alone is not enough: this file can be read and is named like a program, but its
    // content is none.
    testing_support::writeFile(dir.file("text.exe"), "not a program");
    EXPECT_TRUE(platform::runProblem(dir.file("text.exe")).has_value());
}

struct ParentCase {
    const char* path;
    const char* parent;
};

class WindowsParentFolder : public ::testing::TestWithParam<ParentCase> {};

// The separator before the name is dropped unless it is the root's own. "C:\\Clockferry.INI" gives
// "C:\\", because "C:" alone would mean the current folder of that drive. A bare name gives ".".
TEST_P(WindowsParentFolder, KeepsTheRootsSeparator) {
    EXPECT_EQ(platform::parentFolder(GetParam().path), GetParam().parent);
}

INSTANTIATE_TEST_SUITE_P(Paths, WindowsParentFolder,
                         ::testing::Values(ParentCase{"C:\\Clockferry\\Clockferry.INI", "C:\\Clockferry"},
                                           ParentCase{"C:/Clockferry/Clockferry.INI", "C:/Clockferry"},
                                           ParentCase{"C:\\Clockferry.INI", "C:\\"},
                                           ParentCase{"\\Clockferry.INI", "\\"}, ParentCase{"Clockferry.INI", "."}));

// What a lock or journal beside a settings file is named after: a folder read at the last
// separator of either kind (an import lock once landed in the working folder, read at "/").
TEST(WindowsFileStatus, FolderWithSeparatorEndsAtEitherSeparator) {
    EXPECT_EQ(platform::folderWithSeparator("C:\\Rostermill\\Rostermill.INI"), "C:\\Rostermill\\");
    EXPECT_EQ(platform::folderWithSeparator("C:/Rostermill/Rostermill.INI"), "C:/Rostermill/");
    EXPECT_EQ(platform::folderWithSeparator("C:\\Rostermill.INI"), "C:\\");
    // Unlike parentFolder, which answers ".", a bare name gives empty text here, so a name put
    // straight after the result stays a bare name.
    EXPECT_EQ(platform::folderWithSeparator("Rostermill.INI"), "");
}

TEST(WindowsFileStatus, CanonicalPathsAndTheTemporaryFolder) {
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryA(dir.file("sub").c_str(), nullptr));
    testing_support::writeFile(dir.file("file"), "x");
    // The resolved path of the existing file is the yardstick for the other spellings below.
    const std::string file = platform::canonicalPath(dir.file("file"));
    EXPECT_EQ(platform::fileKind(file), FileKind::File);
    EXPECT_EQ(platform::canonicalPath(dir.file("sub\\..\\file")), file);
    EXPECT_EQ(platform::canonicalPath(dir.file("sub/./../file")), file);
    // A file not there yet: its folder resolved, its name kept.
    const std::string missing = platform::canonicalPath(dir.file("sub\\..\\new file"));
    // The expected folder is taken from the resolved path, not from dir.path(), which may spell
    // the same folder differently, for example with a short 8.3 name.
    EXPECT_EQ(missing, platform::parentFolder(file) + "\\new file");
    // Windows puts this prefix before the paths it resolves from a handle; it must not reach the
    // caller.
    EXPECT_EQ(file.find("\\\\?\\"), std::string::npos);

    const std::string temporary = platform::temporaryFolder();
    ASSERT_FALSE(temporary.empty());
    EXPECT_NE(temporary.back(), '\\');
    EXPECT_EQ(platform::fileKind(temporary), FileKind::Folder);
    EXPECT_TRUE(platform::freeBytes(temporary).has_value());
    // The space can be asked for before the file or folder that will need it has been made.
    EXPECT_TRUE(platform::freeBytes(dir.file("not there yet")).has_value());
}

}  // namespace
