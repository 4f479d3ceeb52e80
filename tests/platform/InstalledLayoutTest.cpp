// Folders.INI beside the programs: where an installation keeps its settings and registry.
#include "platform/InstalledLayout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// One Folders.INI and what must be read from it. An empty settingsFolder or registryRoot means the
// file names none, so settings are then expected in the program folder itself.
struct LayoutCase {
    const char* name;
    const char* content;  // nullptr: no Folders.INI
    // Expected with a closing separator whether or not the file wrote one: /var/lib/cf and
    // /srv/cf/ both come back ending in a slash. The registry root is compared as written, with
    // none added.
    const char* settingsFolder;
    const char* registryRoot;
};

class InstalledLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(InstalledLayoutTest, NamesTheFoldersOrLeavesEverythingBesideTheProgram) {
    testing_support::TempDir dir;
    const std::string programFolder = dir.path();
    // The name is joined on directly, so dir.path() has to end in a separator. The temporary
    // stream closes at the end of this statement, which puts the content on disk before the layout
    // is read.
    if (GetParam().content) std::ofstream(programFolder + "Folders.INI") << GetParam().content;
    const auto layout = platform::installedLayoutBeside(programFolder);
    // Presence of the file decides, not its content: EmptyFile still yields a layout, one with an
    // empty registryRoot.
    EXPECT_EQ(layout.has_value(), GetParam().content != nullptr);
    if (layout) {
        EXPECT_EQ(layout->registryRoot, GetParam().registryRoot);
    }
    const std::string expected = *GetParam().settingsFolder ? GetParam().settingsFolder : programFolder;
    EXPECT_EQ(platform::settingsFolderFor(programFolder), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, InstalledLayoutTest,
    ::testing::Values(LayoutCase{"NoFile", nullptr, "", ""},
                      LayoutCase{"BothFolders", "[Folders]\r\nSettings=/var/lib/cf\r\nRegistry=/var/lib/cf/hklm\r\n",
                                 "/var/lib/cf/", "/var/lib/cf/hklm"},
                      LayoutCase{"SeparatorKept", "[Folders]\nSettings=/srv/cf/\n", "/srv/cf/", ""},
                      LayoutCase{"AnyCase", "[folders]\nsettings=/srv/cf\nREGISTRY=/srv/reg\n", "/srv/cf/", "/srv/reg"},
                      LayoutCase{"NoSettingsNamed", "[Folders]\nRegistry=/srv/reg\n", "", "/srv/reg"},
                      LayoutCase{"EmptyFile", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SharedSettingsRefusal, NothingWithoutASharedFolderAndAMessageForAMissingOne) {
    testing_support::TempDir dir;
    EXPECT_FALSE(platform::sharedSettingsRefusal(dir.path()).has_value());
    // Names a subfolder of the temporary folder that is never created, so the shared folder is
    // configured but absent.
    std::ofstream(dir.path() + "Folders.INI") << "[Folders]\nSettings=" << dir.path() << "settings\n";
    const auto missing = platform::sharedSettingsRefusal(dir.path());
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("is missing"), std::string::npos) << *missing;
}

}  // namespace
