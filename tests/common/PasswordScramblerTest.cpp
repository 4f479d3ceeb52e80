#include <gtest/gtest.h>

#include <algorithm>

#include "common/BuildSettings.h"
#include "common/PasswordScrambler.h"

using common::DefaultPassword;
using common::kScrambleKeyLength;
using common::ScrambleKey;
using common::ScramblePassword;
using common::UnscramblePassword;

namespace {

// A text of the given length that walks through every byte value.
std::string textOfLength(std::size_t length, unsigned start = 0) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>((start + i * 37) & 0xff));
    return text;
}

unsigned byteAt(const std::string& text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

}  // namespace

TEST(PasswordScrambler, KeyHasFortySevenNonZeroBytes) {
    ASSERT_EQ(ScrambleKey().size(), 47u);
    EXPECT_TRUE(std::none_of(ScrambleKey().begin(), ScrambleKey().end(), [](auto byte) { return byte == 0; }));
}

TEST(PasswordScrambler, EmptyTextStaysEmpty) {
    EXPECT_EQ(ScramblePassword(""), "");
    EXPECT_EQ(UnscramblePassword(""), "");
}

TEST(PasswordScrambler, ShiftsEachByteByTheKeyByteAtItsPosition) {
    std::string plain = textOfLength(kScrambleKeyLength, 200);
    std::string scrambled = ScramblePassword(plain);
    ASSERT_EQ(scrambled.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(byteAt(scrambled, i), (byteAt(plain, i) - ScrambleKey()[i]) & 0xffu) << "position " << i;
}

TEST(PasswordScrambler, RoundTripsEveryLengthWithTheSameLength) {
    for (std::size_t length = 1; length <= 3 * kScrambleKeyLength; ++length) {
        std::string plain = textOfLength(length, static_cast<unsigned>(length));
        std::string scrambled = ScramblePassword(plain);
        EXPECT_EQ(scrambled.size(), length);
        EXPECT_EQ(UnscramblePassword(scrambled), plain) << "length " << length;
        EXPECT_EQ(ScramblePassword(UnscramblePassword(plain)), plain) << "length " << length;
    }
}

TEST(PasswordScrambler, KeyStartsAgainAfterItsLastByte) {
    std::string plain(2 * kScrambleKeyLength + 1, 'x');
    std::string scrambled = ScramblePassword(plain);
    for (std::size_t i = kScrambleKeyLength; i < plain.size(); ++i)
        EXPECT_EQ(scrambled[i], scrambled[i - kScrambleKeyLength]) << "position " << i;
}

TEST(PasswordScrambler, TextsWithTheSamePrefixScrambleToTheSamePrefix) {
    std::string a = ScramblePassword("masterkey");
    std::string b = ScramblePassword("master");
    std::string c = ScramblePassword("mastermind and more");
    EXPECT_EQ(a.substr(0, 6), b);
    EXPECT_EQ(c.substr(0, 6), b);
    EXPECT_NE(a.substr(6), c.substr(6, 3));
}

TEST(PasswordScrambler, CharacterEqualToItsKeyByteScramblesToZero) {
    std::string plain(ScrambleKey().begin(), ScrambleKey().end());
    EXPECT_EQ(ScramblePassword(plain), std::string(kScrambleKeyLength, '\0'));
    EXPECT_EQ(UnscramblePassword(std::string(kScrambleKeyLength, '\0')), plain);
}

TEST(PasswordScrambler, CodesAboveOneHundredTwentySevenWrapAsUnsignedBytes) {
    for (unsigned code = 0; code < 256; ++code) {
        std::string plain(1, static_cast<char>(code));
        std::string scrambled = ScramblePassword(plain);
        EXPECT_EQ(byteAt(scrambled, 0), (code + 256 - ScrambleKey()[0]) % 256) << "code " << code;
        EXPECT_EQ(byteAt(UnscramblePassword(plain), 0), (code + ScrambleKey()[0]) % 256) << "code " << code;
        EXPECT_EQ(UnscramblePassword(scrambled), plain) << "code " << code;
    }
}

TEST(PasswordScrambler, ArgumentIsNotChanged) {
    const std::string plain = "Secret\xE9";
    std::string copy = plain;
    ScramblePassword(copy);
    UnscramblePassword(copy);
    EXPECT_EQ(copy, plain);
}

TEST(PasswordScrambler, DefaultPasswordIsTheFactoryPasswordWithDefaultBuildSettings) {
    static constexpr unsigned char configured[] = {CLOCKFERRY_DEFAULT_PASSWORD_BYTES 0};
    if (sizeof(configured) > 1) GTEST_SKIP() << "this build sets its own default password";
    EXPECT_EQ(UnscramblePassword(DefaultPassword()), "masterkey");
    EXPECT_NE(DefaultPassword(), "masterkey") << "the default is held scrambled";
}
