// The program's own path on Windows, and the paths made from it with either separator.
#include "platform/ProgramPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// The running program's path is checked against what Windows itself reports, and its folder
// against that path. The table further down splits paths given as text, so the places it names
// need not exist. Folders keep their closing separator throughout, so that a file name can be put
// straight after them.
TEST(WindowsProgramPaths, TheRunningProgramIsItsExeAndItsFolderEndsWithASeparator) {
    const std::string path = platform::executablePath();
    char expected[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, expected, sizeof expected);
    EXPECT_EQ(path, std::string(expected, length));
    ASSERT_GT(path.size(), 4u);
    EXPECT_EQ(path.substr(path.size() - 4), ".exe");
    const std::string folder = platform::programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    // The path begins with the folder, and the next check finds no separator after it: together
    // they show that the folder reaches exactly to the last separator.
    EXPECT_EQ(path.rfind(folder, 0), 0u);
    EXPECT_EQ(path.find('\\', folder.size()), std::string::npos);
    EXPECT_STREQ(platform::executableSuffix(), ".exe");
}

struct PathCase {
    const char* path;
    const char* folder;
    const char* ini;
};

class WindowsPaths : public ::testing::TestWithParam<PathCase> {};

// The suffix is sought only after the last separator: "C:\\cf.d\\Clockferry" keeps the dot in its
// folder and just gains ".INI". A bare name has the folder ".\\", yet its settings file stays a
// bare name.
TEST_P(WindowsPaths, FolderAndSettingsFile) {
    EXPECT_EQ(platform::folderOf(GetParam().path), GetParam().folder);
    EXPECT_EQ(platform::iniPathFor(GetParam().path), GetParam().ini);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPaths,
    ::testing::Values(PathCase{"C:\\Program Files\\Clockferry\\Clockferry.exe", "C:\\Program Files\\Clockferry\\",
                               "C:\\Program Files\\Clockferry\\Clockferry.INI"},
                      PathCase{"C:/Clockferry/clockferry.exe", "C:/Clockferry/", "C:/Clockferry/clockferry.INI"},
                      PathCase{"C:\\cf.d\\Clockferry", "C:\\cf.d\\", "C:\\cf.d\\Clockferry.INI"},
                      PathCase{"\\\\server\\share\\Clockferry.exe", "\\\\server\\share\\",
                               "\\\\server\\share\\Clockferry.INI"},
                      PathCase{"Clockferry.exe", ".\\", "Clockferry.INI"}));

}  // namespace
