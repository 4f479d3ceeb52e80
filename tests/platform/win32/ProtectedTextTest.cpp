// The BioStar connection string sealed with Windows' data protection in machine scope: what
// is sealed opens again whole, a changed or foreign sealed value opens as nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/ProtectedText.h"

using platform::isProtectedForm;
using platform::protectText;
using platform::unprotectText;

namespace {

// The key file the callers name has no part on Windows: any text will do.
const std::string kNoKeyFile = "unused";

TEST(ProtectedText, RoundTripKeepsEveryByteValue) {
    std::string every;
    for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
    for (const std::string& plain : {std::string(),
                                     std::string("Driver={SQL Server};Uid=sa;Pwd=s\xe9"
                                                 "cret;"),
                                     every, std::string(100000, 'x')}) {
        const std::string sealed = protectText(plain, kNoKeyFile);
        EXPECT_TRUE(isProtectedForm(sealed));
        EXPECT_EQ(unprotectText(sealed, kNoKeyFile), plain);
    }
}

TEST(ProtectedText, StoredFormHidesTheTextAndIsOneLineOfPlainCharacters) {
    const std::string plain = "Server=srv;Pwd=VerySecretPassword";
    const std::string sealed = protectText(plain, kNoKeyFile);
    EXPECT_EQ(sealed.rfind("dpapi:v1:", 0), 0u) << sealed;
    EXPECT_EQ(sealed.find("VerySecret"), std::string::npos);
    EXPECT_EQ(sealed.find_first_of("\r\n\"\\"), std::string::npos) << "fits a registry value and an INI line";
}

TEST(ProtectedText, PlainTextPassesThroughUnchanged) {
    for (const std::string plain : {"", "DSN=BioStar", "dpapi:v0:not sealed", "sealed:v2:"}) {
        EXPECT_FALSE(isProtectedForm(plain)) << plain;
        EXPECT_EQ(unprotectText(plain, kNoKeyFile), plain);
    }
}

// Each case changes a good sealed value; none may open, nor come back as the stored text.
struct Tampering {
    const char* name;
    std::string (*change)(std::string sealed);
};

class TamperedText : public ::testing::TestWithParam<Tampering> {};

TEST_P(TamperedText, ReadsAsEmpty) {
    const std::string sealed = GetParam().change(protectText("Pwd=secret", kNoKeyFile));
    EXPECT_EQ(unprotectText(sealed, kNoKeyFile), "") << sealed;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TamperedText,
    ::testing::Values(Tampering{"OneCharacterOfTheMiddleChanged",
                                [](std::string s) {
                                    char& c = s[s.size() / 2 + 5];
                                    c = c == 'A' ? 'B' : 'A';
                                    return s;
                                }},
                      Tampering{"CutShort", [](std::string s) { return s.substr(0, s.size() - 8); }},
                      Tampering{"PrefixAlone", [](std::string) { return std::string("dpapi:v1:"); }},
                      Tampering{"NotBase64", [](std::string s) { return s.replace(12, 1, "*"); }},
                      Tampering{"TextAfterIt", [](std::string s) { return s + " "; }},
                      Tampering{"SealedByTheLinuxBuild",
                                [](std::string) {
                                    return std::string("sealed:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A value sealed on Linux never opens here, and is never mistaken for a plain string.
TEST(ProtectedText, TheLinuxSealedFormIsProtectedButDoesNotOpen) {
    const std::string sealedOnLinux = "sealed:v1:c29tZSBub25jZSBhbmQgY2lwaGVydGV4dCBieXRlcw==";
    EXPECT_TRUE(isProtectedForm(sealedOnLinux));
    EXPECT_EQ(unprotectText(sealedOnLinux, kNoKeyFile), "");
}

TEST(MachineKeyPath, NamesWindowsDataProtectionWhateverTheRoot) {
    EXPECT_EQ(platform::machineKeyPath("HKEY_LOCAL_MACHINE"), "Windows data protection (machine scope)");
    EXPECT_EQ(platform::machineKeyPath("HKEY_CURRENT_USER\\Software\\Test"), platform::machineKeyPath("x"));
}

}  // namespace
