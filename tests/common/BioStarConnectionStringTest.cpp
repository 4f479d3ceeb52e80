/*
 * Checks that the BioStar connection string is kept in protected form in the registry key and
 * reads back, and what readers get when it can't be used. The registry here is a folder of files:
 * each test gets its own root in a temp folder, and the key is one .reg file below it. Tests go
 * through readConnectionString and writeConnectionString, or put a raw value in the key first,
 * then compare the file's text. Two tests run part of their work under an account without root's
 * rights.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ostream>

#include "common/BioStarConnectionString.h"
#include "platform/ProtectedText.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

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
    // The file that the key kConnectionKey is kept in. The path is spelled out here, so it must
    // change together with that constant.
    std::string keyFile() const { return root + "/Software/BioStar to Hourwise Rerodidi.reg"; }

    // Bypasses writeConnectionString, so the text lands in the key exactly as given, with no
    // sealing. A failed ASSERT leaves only this helper, not the test that called it.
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

    // From here on the key exists, first without the value and then with an empty one; both must
    // read the same as no key at all.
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
    // The prefix shows that the sealed form was written; the two checks after it show that neither
    // the password nor the rest of the string is left readable.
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
    // Sealed with the machine key of another folder, so the key belonging to this root can't open
    // it.
    storeRaw(platform::protectText(kWithPassword, platform::machineKeyPath(otherMachine.path())));
    EXPECT_EQ(readConnectionString(root), "");
}

TEST_F(BioStarConnectionString, UserWhoMayNotChangeTheKeyReadsEmptyAndCannotWrite) {
    ASSERT_TRUE(writeConnectionString(root, kWithPassword));
    std::string before = testing_support::readFile(keyFile());
    // Reading gives an empty string even though a value is stored, and writing reports false
    // without throwing. The callback's number tells which of the two went wrong.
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
    // Guards the setup: storeRaw seals nothing, so no machine key may exist yet. With one in place
    // the write below could fail for another reason, or not fail.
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
    // The failed write must leave the earlier value in place.
    EXPECT_EQ(readConnectionString(root), "DSN=Plain");
}

// A string written into the key file by hand with a lone backslash (a SQL Server instance
// name) is ignored by every reader; the reason says which line and how to write it, and never
// repeats the line, which holds the password.
TEST_F(BioStarConnectionString, HandWrittenLineThatCannotBeReadIsNamed) {
    ASSERT_TRUE(writeConnectionString(root, "DSN=Other"));
    testing_support::writeFile(keyFile(), "\"" + std::string(common::kConnectionValue) +
                                              "\"=\"Driver=FreeTDS;Server=srv\\SQLEXPRESS;PWD=Door$ecret\"\n");
    EXPECT_EQ(readConnectionString(root), "");
    const std::string reason = common::missingConnectionStringReason(root);
    EXPECT_NE(reason.find(keyFile() + "\": its line 1 is not a value line"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("Door$ecret"), std::string::npos) << reason;
}
