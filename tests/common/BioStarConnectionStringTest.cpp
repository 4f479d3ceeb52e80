#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ostream>

#include "common/BioStarConnectionString.h"
#include "platform/ProtectedText.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

using common::maskConnectionPassword;
using common::readConnectionString;
using common::writeConnectionString;
using testing_support::TempDir;

namespace {

constexpr const char* kWithPassword =
    "Provider=MSDASQL.1;Password=Door$ecret;Persist Security Info=True;User ID=sa;Data Source=BioStar";

class BioStarConnectionString : public ::testing::Test {
protected:
    TempDir dir;
    std::string root = dir.path() + "hklm";
    std::string keyFile() const { return root + "/Software/BioStar to Hourwise Rerodidi.reg"; }

    void storeRaw(const std::string& stored) {
        auto key = platform::RegistryKey::open(root, common::kConnectionKey, true);
        ASSERT_TRUE(key);
        key->writeString(common::kConnectionValue, stored);
    }
};

}  // namespace

TEST_F(BioStarConnectionString, MissingKeyOrValueReadsEmpty) {
    EXPECT_EQ(readConnectionString(root), "");
    EXPECT_FALSE(testing_support::fileExists(keyFile())) << "reading must not create the key";

    auto key = platform::RegistryKey::open(root, common::kConnectionKey, true);
    ASSERT_TRUE(key);
    EXPECT_EQ(readConnectionString(root), "");
    key->writeString(common::kConnectionValue, "");
    EXPECT_EQ(readConnectionString(root), "");
}

TEST_F(BioStarConnectionString, WriteCreatesTheKeyAndReadsBack) {
    ASSERT_TRUE(writeConnectionString(root, kWithPassword));
    EXPECT_TRUE(testing_support::fileExists(keyFile()));
    EXPECT_EQ(readConnectionString(root), kWithPassword);

    ASSERT_TRUE(writeConnectionString(root, "DSN=Other"));
    EXPECT_EQ(readConnectionString(root), "DSN=Other");
}

TEST_F(BioStarConnectionString, StoredTextHoldsNoPassword) {
    ASSERT_TRUE(writeConnectionString(root, kWithPassword));
    std::string onDisk = testing_support::readFile(keyFile());
    EXPECT_NE(onDisk.find("sealed:v1:"), std::string::npos);
    EXPECT_EQ(onDisk.find("Door$ecret"), std::string::npos);
    EXPECT_EQ(onDisk.find("Provider"), std::string::npos);
}

TEST_F(BioStarConnectionString, PlainStringAlreadyStoredStillReads) {
    storeRaw("Provider=MSDASQL.1;Data Source=BioStar");
    EXPECT_EQ(readConnectionString(root), "Provider=MSDASQL.1;Data Source=BioStar");
}

TEST_F(BioStarConnectionString, SealedValueFromAnotherMachineReadsEmpty) {
    TempDir otherMachine;
    storeRaw(platform::protectText(kWithPassword, platform::machineKeyPath(otherMachine.path())));
    EXPECT_EQ(readConnectionString(root), "");
}

TEST_F(BioStarConnectionString, UserWhoMayNotChangeTheKeyReadsEmptyAndCannotWrite) {
    ASSERT_TRUE(writeConnectionString(root, kWithPassword));
    std::string before = testing_support::readFile(keyFile());
    int status = testing_support::runUnprivileged(
        [](void* argument) {
            const auto& root = *static_cast<std::string*>(argument);
            if (readConnectionString(root) != "") return 1;
            if (writeConnectionString(root, "DSN=Changed")) return 2;
            return 0;
        },
        &root);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing_support::readFile(keyFile()), before);
}

TEST_F(BioStarConnectionString, ValueThatCannotBeSetInAnOpenKeyThrows) {
    // The key is open to everyone, but the machine key cannot be made in the root folder
    // that only root may change: the value cannot be written in its protected form.
    storeRaw("DSN=Plain");
    ::chmod((root + "/Software").c_str(), 0777);
    ::chmod(keyFile().c_str(), 0666);
    ASSERT_FALSE(testing_support::fileExists(platform::machineKeyPath(root)));
    int status = testing_support::runUnprivileged(
        [](void* argument) {
            try {
                writeConnectionString(*static_cast<std::string*>(argument), kWithPassword);
            } catch (const platform::RegistryError&) {
                return 0;
            }
            return 1;
        },
        &root);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readConnectionString(root), "DSN=Plain");
}

struct MaskCase {
    const char* name;
    const char* text;
    const char* masked;
};
// Rows show by name in test listings.
void PrintTo(const MaskCase& row, std::ostream* out) { *out << row.name; }

class MaskConnectionPassword : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskConnectionPassword, HidesOnlyPasswordValues) {
    EXPECT_EQ(maskConnectionPassword(GetParam().text), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, MaskConnectionPassword,
    ::testing::Values(
        MaskCase{"Empty", "", ""},
        MaskCase{"NoPassword", "Provider=MSDASQL.1;Data Source=BioStar;User ID=sa",
                 "Provider=MSDASQL.1;Data Source=BioStar;User ID=sa"},
        MaskCase{"OleDbPassword", "Provider=SQLOLEDB;Password=abc;User ID=sa",
                 "Provider=SQLOLEDB;Password=********;User ID=sa"},
        MaskCase{"OdbcPwdAnyCase", "DSN=x;pwd=abc;Uid=sa;PwD=second", "DSN=x;pwd=********;Uid=sa;PwD=********"},
        MaskCase{"PasswordUpperCaseLast", "DSN=x;PASSWORD=abc", "DSN=x;PASSWORD=********"},
        MaskCase{"BlanksAroundKeyAndValue", "DSN=x; Password = abc ;UID=sa", "DSN=x; Password = ********;UID=sa"},
        MaskCase{"BracedWithSeparatorAndEscapedBrace", "UID=sa;PWD={a;b}}c};Database=BioStar",
                 "UID=sa;PWD=********;Database=BioStar"},
        MaskCase{"UnterminatedBraceHidesTheRest", "UID=sa;PWD={a;b;Database=BioStar", "UID=sa;PWD=********"},
        MaskCase{"QuotedWithSeparator", "Password=\"a;\"\"b\";User ID=sa", "Password=********;User ID=sa"},
        MaskCase{"EqualsInValue", "PWD=a=b;UID=sa", "PWD=********;UID=sa"},
        MaskCase{"EmptyValue", "PWD=;UID=sa", "PWD=********;UID=sa"},
        MaskCase{"SimilarKeysUntouched", "PWDX=1;MyPassword=2;Password Policy=3;UID=pwd",
                 "PWDX=1;MyPassword=2;Password Policy=3;UID=pwd"},
        MaskCase{"BracedOtherValueKept", "Driver={SQL Server};Server=.;UID=sa", "Driver={SQL Server};Server=.;UID=sa"},
        MaskCase{"NestedExtendedProperties",
                 "Provider=MSDASQL.1;Extended Properties=\"DSN=BioStar;UID=sa;PWD=xyz;APP=Clock\";Initial Catalog=BS",
                 "Provider=MSDASQL.1;Extended Properties=\"DSN=BioStar;UID=sa;PWD=********;APP=Clock\";Initial "
                 "Catalog=BS"},
        MaskCase{"NestedBracedPassword", "Extended Properties=\"DSN=B;PWD={p;\"\"q}\"",
                 "Extended Properties=\"DSN=B;PWD=********\""},
        MaskCase{"PartsWithoutValueKept", "junk;;PWD=abc;", "junk;;PWD=********;"}),
    [](const auto& info) { return std::string(info.param.name); });
