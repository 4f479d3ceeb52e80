/*
 * Checks how an INI path is derived from an executable's path, and that the program folder is the
 * leading part of the running executable's path.
 */
#include <gtest/gtest.h>

#include "platform/ProgramPaths.h"

using platform::iniPathFor;

struct IniPathCase {
    const char* name;
    const char* exe;
    const char* ini;
};

class IniPathFor : public ::testing::TestWithParam<IniPathCase> {};

TEST_P(IniPathFor, ReplacesOrAppendsTheExtension) { EXPECT_EQ(iniPathFor(GetParam().exe), GetParam().ini); }

// The dot in cf.d belongs to a folder and the one in .hidden starts the name, so neither marks an
// extension: .INI is appended there, while .exe is replaced.
INSTANTIATE_TEST_SUITE_P(
    Paths, IniPathFor,
    ::testing::Values(IniPathCase{"NoExtension", "/opt/cf/Clockferry", "/opt/cf/Clockferry.INI"},
                      IniPathCase{"WindowsName", "/opt/cf/Clockferry.exe", "/opt/cf/Clockferry.INI"},
                      IniPathCase{"DotInFolder", "/opt/cf.d/Clockferry", "/opt/cf.d/Clockferry.INI"},
                      IniPathCase{"HiddenFile", "/opt/cf/.hidden", "/opt/cf/.hidden.INI"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramPaths, FolderOfTheRunningExecutableEndsWithSeparator) {
    auto folder = platform::programFolder();
    ASSERT_FALSE(folder.empty());
#ifdef _WIN32
    EXPECT_EQ(folder.back(), '\\');
#else
    EXPECT_EQ(folder.back(), '/');
#endif
    // Searching back from position 0 can match only at the start.
    EXPECT_EQ(platform::executablePath().rfind(folder, 0), 0u);
}
