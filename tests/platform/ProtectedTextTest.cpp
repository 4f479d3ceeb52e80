/*
 * Seals texts with a key file in a temporary folder and checks what comes back when the stored
 * form, the key or the account changes. The fixture only names a key path, so the first
 * protectText call has to make both the folder and the key. Reading makes no key: a missing,
 * foreign or wrong-sized key and a damaged stored form give an empty string. Sealing throws
 * runtime_error instead when the key is the wrong size or cannot be made.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <stdexcept>

#include "platform/ProtectedText.h"
#include "tests/support/TempDir.h"

using platform::isProtectedForm;
using platform::machineKeyPath;
using platform::protectText;
using platform::unprotectText;
using testing_support::TempDir;

namespace {

// The result holds NUL and newline, which the stored form must not contain, as well as the bytes
// from 128 up, which are negative where char is signed.
std::string allByteValues() {
    std::string text;
    for (int i = 0; i < 256; ++i) text.push_back(static_cast<char>(i));
    return text;
}

class ProtectedText : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it must stay declared after it. The name is appended directly, so hklm
    // lies inside the temporary folder only if dir.path() ends with a separator.
    std::string keyFile = machineKeyPath(dir.path() + "hklm");
};

}  // namespace

// A folder given with or without its final slash leads to the same path, with no doubled slash.
TEST(MachineKeyPath, SitsBesideTheKeyFilesAndIsNoneOfThem) {
    EXPECT_EQ(machineKeyPath("/etc/hklm"), "/etc/hklm/machine.key");
    EXPECT_EQ(machineKeyPath("/etc/hklm/"), "/etc/hklm/machine.key");
}

TEST_F(ProtectedText, RoundTripKeepsEveryByteValue) {
    for (const std::string& plain :
         {std::string(), std::string("Provider=MSDASQL.1;Password=s3cr;et;User ID=sa"), allByteValues()}) {
        std::string stored = protectText(plain, keyFile);
        EXPECT_TRUE(isProtectedForm(stored));
        EXPECT_EQ(stored.find('\0'), std::string::npos);
        EXPECT_EQ(stored.find('\n'), std::string::npos);
        EXPECT_EQ(unprotectText(stored, keyFile), plain);
    }
}

TEST_F(ProtectedText, StoredFormHidesTheTextAndDiffersEachTime) {
    std::string plain = "DSN=BioStar;PWD=VerySecretWord";
    std::string first = protectText(plain, keyFile);
    std::string second = protectText(plain, keyFile);
    EXPECT_EQ(first.rfind("sealed:v1:", 0), 0u);
    EXPECT_EQ(first.find("VerySecretWord"), std::string::npos);
    EXPECT_NE(first, second);  // a fresh nonce every time
    EXPECT_EQ(unprotectText(second, keyFile), plain);
}

TEST_F(ProtectedText, PlainTextPassesThroughUnchanged) {
    // An unknown version and an upper-case prefix count as plain text, so the prefix is matched
    // exactly. Such a value comes back whole instead of reading as empty.
    for (const char* plain : {"", "Provider=MSDASQL.1;Persist Security Info=False;Data Source=BioStar",
                              "sealed:v2:not ours", "SEALED:V1:upper case is plain"}) {
        EXPECT_FALSE(isProtectedForm(plain)) << plain;
        EXPECT_EQ(unprotectText(plain, keyFile), plain);
    }
    EXPECT_FALSE(testing_support::fileExists(keyFile)) << "reading plain text makes no key";
}

// Changes one character of the stored form to another base64 character.
std::string flipAt(const std::string& stored, std::size_t position) {
    std::string changed = stored;
    // Writing a fixed 'A' would change nothing where an 'A' already stands, so that one becomes
    // 'B'. A position outside the text makes at() throw.
    changed.at(position) = changed.at(position) == 'A' ? 'B' : 'A';
    return changed;
}

struct TamperCase {
    const char* name;
    // A plain function pointer, so a row can use only a lambda that captures nothing.
    std::string (*change)(const std::string& stored);
};
// Rows show by name in test listings.
void PrintTo(const TamperCase& row, std::ostream* out) { *out << row.name; }

// WithParamInterface adds GetParam() to the fixture. TestWithParam would bring in a second
// ::testing::Test base, which ProtectedText already has.
class TamperedText : public ProtectedText, public ::testing::WithParamInterface<TamperCase> {};

TEST_P(TamperedText, ReadsAsEmpty) {
    std::string stored = protectText("Password=secret;User ID=sa", keyFile);
    EXPECT_EQ(unprotectText(GetParam().change(stored), keyFile), "");
}

// The prefix fills indexes 0 to 9, so index 12 is the third character of the encoded part. Five
// from the end stays clear of base64 padding, which is at most two characters. Cutting eight
// characters leaves the length modulo four as it was, so the length alone does not show the cut.
INSTANTIATE_TEST_SUITE_P(
    Changes, TamperedText,
    ::testing::Values(
        TamperCase{"FlippedCiphertextCharacter", [](const std::string& s) { return flipAt(s, s.size() - 5); }},
        TamperCase{"FlippedNonceCharacter", [](const std::string& s) { return flipAt(s, 12); }},
        TamperCase{"Truncated", [](const std::string& s) { return s.substr(0, s.size() - 8); }},
        TamperCase{"PrefixOnly", [](const std::string&) { return std::string("sealed:v1:"); }},
        TamperCase{"ShorterThanNonceAndTag", [](const std::string&) { return std::string("sealed:v1:AAAA"); }},
        TamperCase{"NotBase64", [](const std::string& s) { return s + "*!"; }},
        TamperCase{"TrailingBlank", [](const std::string& s) { return s + " "; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtectedText, AnotherMachinesKeyDoesNotOpenIt) {
    TempDir otherMachine;
    std::string otherKey = machineKeyPath(otherMachine.path());
    std::string stored = protectText("PWD=secret", otherKey);
    // Gives keyFile a key of its own. Without this call the next line would test a missing key,
    // not a different one.
    protectText("make this machine's key", keyFile);
    EXPECT_EQ(unprotectText(stored, keyFile), "");
    EXPECT_EQ(unprotectText(stored, otherKey), "PWD=secret");
}

TEST_F(ProtectedText, MissingKeyFileReadsAsEmptyAndIsNotMade) {
    std::string stored = protectText("PWD=secret", keyFile);
    ASSERT_EQ(::unlink(keyFile.c_str()), 0);
    EXPECT_EQ(unprotectText(stored, keyFile), "");
    EXPECT_FALSE(testing_support::fileExists(keyFile));
}

TEST_F(ProtectedText, KeyFileIsMadeOnceWithItsFolderAndReused) {
    EXPECT_FALSE(testing_support::fileExists(keyFile));
    std::string first = protectText("first", keyFile);
    ASSERT_TRUE(testing_support::fileExists(keyFile));
    std::string key = testing_support::readFile(keyFile);
    EXPECT_EQ(key.size(), 32u);
    struct stat folder {};
    ASSERT_EQ(::stat((dir.path() + "hklm").c_str(), &folder), 0);
    // Other accounts need search permission on the folder to reach the key inside it.
    EXPECT_EQ(folder.st_mode & 0777, 0755u);

    std::string second = protectText("second", keyFile);
    // A key made anew by the second call would leave the first text unreadable.
    EXPECT_EQ(testing_support::readFile(keyFile), key);
    EXPECT_EQ(unprotectText(first, keyFile), "first");
    EXPECT_EQ(unprotectText(second, keyFile), "second");
}

TEST_F(ProtectedText, KeyFileIsReadableByEveryAccountAndWritableOnlyByItsOwner) {
    protectText("x", keyFile);
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    // The mask 07777 also takes in the set-user-ID, set-group-ID and sticky bits, which must be
    // clear.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

namespace {
struct UnprivilegedRead {
    std::string stored;
    std::string keyFile;
};
}  // namespace

TEST_F(ProtectedText, AnotherAccountOpensWhatThisOneSealed) {
    // Sealing comes before the change of account, so the key is made by this one. The callback
    // gets a single pointer, hence the struct for text and path.
    UnprivilegedRead job{protectText("PWD=shared", keyFile), keyFile};
    int status = testing_support::runUnprivileged(
        [](void* argument) {
            auto* job = static_cast<UnprivilegedRead*>(argument);
            return unprotectText(job->stored, job->keyFile) == "PWD=shared" ? 0 : 1;
        },
        &job);
    EXPECT_EQ(status, 0);
}

TEST_F(ProtectedText, KeyFileOfTheWrongSizeIsRefusedNotReplaced) {
    std::string stored = protectText("PWD=secret", keyFile);
    // Five bytes in place of 32. The file has to stay as it is, since a new key written over it
    // could not open what was sealed before.
    testing_support::writeFile(keyFile, "short");
    EXPECT_THROW(protectText("again", keyFile), std::runtime_error);
    EXPECT_EQ(unprotectText(stored, keyFile), "");
    EXPECT_EQ(testing_support::readFile(keyFile), "short");
}

TEST_F(ProtectedText, KeyThatCannotBeMadeThrows) {
    // The test folder belongs to root: another account may not make the key inside it.
    int status = testing_support::runUnprivileged(
        [](void* argument) {
            // Only a runtime_error gives 0; a call that succeeds falls through to 1.
            try {
                protectText("x", *static_cast<std::string*>(argument));
            } catch (const std::runtime_error&) {
                return 0;
            }
            return 1;
        },
        &keyFile);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(testing_support::fileExists(keyFile));
}
