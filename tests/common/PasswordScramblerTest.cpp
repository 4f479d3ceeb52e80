/*
 * Pins down the password scrambling: each byte has the key byte at its position subtracted modulo
 * 256, and unscrambling adds it back. The tests take the key from scrambleKey(), so they hold for
 * a build with its own key; the known answers and the factory password hold for default settings
 * alone and are skipped otherwise. Texts are std::string values with explicit lengths, since a
 * scrambled text may contain zero bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "common/BuildSettings.h"
#include "common/PasswordScrambler.h"

using common::defaultPassword;
using common::kScrambleKeyLength;
using common::scrambleKey;
using common::scramblePassword;
using common::unscramblePassword;

namespace {

// A text of the given length that walks through every byte value.
std::string textOfLength(std::size_t length, unsigned start = 0) {
    std::string text;
    // 37 is odd and so shares no factor with 256, which means values repeat only after 256 steps.
    // From start 0 they run 0, 37, 74 up to 222, then 259 wraps to 3. A shorter text holds as many
    // distinct values as it has bytes.
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>((start + i * 37) & 0xff));
    return text;
}

// Goes through unsigned char because plain char may be signed: 0xE9 would then turn into a huge
// unsigned number and the comparisons would fail.
unsigned byteAt(const std::string& text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

}  // namespace

TEST(PasswordScrambler, KeyHasFortySevenNonZeroBytes) {
    // A zero key byte would leave the character at its position readable in the scrambled text.
    ASSERT_EQ(scrambleKey().size(), 47u);
    EXPECT_TRUE(std::none_of(scrambleKey().begin(), scrambleKey().end(), [](auto byte) { return byte == 0; }));
}

// Known answers under the key the project is built with by default, worked out by hand:
// each byte minus the key byte at its position, modulo 256.
TEST(PasswordScrambler, KnownAnswersWithTheDefaultKey) {
    static constexpr std::uint8_t kDefaultKey[kScrambleKeyLength] = {
        0x5b, 0x1f, 0x73, 0x2e, 0x41, 0x66, 0x0d, 0x38, 0x7a, 0x24, 0x59, 0x13, 0x6e, 0x31, 0x47, 0x08,
        0x52, 0x2a, 0x7d, 0x19, 0x64, 0x3c, 0x0b, 0x4f, 0x21, 0x76, 0x35, 0x5e, 0x12, 0x69, 0x2d, 0x43,
        0x07, 0x58, 0x1c, 0x71, 0x26, 0x4a, 0x3f, 0x15, 0x6b, 0x30, 0x55, 0x0e, 0x7b, 0x22, 0x48};
    // The answers below were computed from this one key, so with another key they say nothing and
    // the test is skipped.
    if (!std::equal(scrambleKey().begin(), scrambleKey().end(), std::begin(kDefaultKey)))
        GTEST_SKIP() << "this build sets its own scramble key";
    struct Answer {
        std::string plain;
        std::string scrambled;
    };
    // The length 9 is passed because the third byte is zero and would end the literal there. The
    // last byte shows the wrap: 'y' is one less than its key byte, so the difference is -1, stored
    // as 0xff.
    const Answer answers[] = {
        {"masterkey", std::string("\x12\x42\x00\x46\x24\x0c\x5e\x2d\xff", 9)},  // 's' meets its key byte: 0
        {std::string("\x00\xff\xe9\x5b", 4), "\xa5\xe0\x76\x2d"},               // wrapping both ways
    };
    for (const Answer& answer : answers) {
        EXPECT_EQ(scramblePassword(answer.plain), answer.scrambled);
        EXPECT_EQ(unscramblePassword(answer.scrambled), answer.plain);
    }
}

TEST(PasswordScrambler, EmptyTextStaysEmpty) {
    EXPECT_EQ(scramblePassword(""), "");
    EXPECT_EQ(unscramblePassword(""), "");
}

TEST(PasswordScrambler, ShiftsEachByteByTheKeyByteAtItsPosition) {
    // Exactly one key length, so each key byte is used once and no position depends on the key
    // repeating.
    std::string plain = textOfLength(kScrambleKeyLength, 200);
    std::string scrambled = scramblePassword(plain);
    ASSERT_EQ(scrambled.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(byteAt(scrambled, i), (byteAt(plain, i) - scrambleKey()[i]) & 0xffu) << "position " << i;
}

TEST(PasswordScrambler, RoundTripsEveryLengthWithTheSameLength) {
    // Goes up to 141 bytes, which covers the lengths just before, at and after both places where
    // the key starts again, 47 and 94.
    for (std::size_t length = 1; length <= 3 * kScrambleKeyLength; ++length) {
        std::string plain = textOfLength(length, static_cast<unsigned>(length));
        std::string scrambled = scramblePassword(plain);
        EXPECT_EQ(scrambled.size(), length);
        EXPECT_EQ(unscramblePassword(scrambled), plain) << "length " << length;
        // The opposite order must work too: any bytes can be unscrambled, and scrambling the
        // result gives them back.
        EXPECT_EQ(scramblePassword(unscramblePassword(plain)), plain) << "length " << length;
    }
}

TEST(PasswordScrambler, KeyStartsAgainAfterItsLastByte) {
    // With one character throughout, the output varies with the key alone. The 95 bytes reach into
    // a third pass: position 94 must match 47, which must match 0.
    std::string plain(2 * kScrambleKeyLength + 1, 'x');
    std::string scrambled = scramblePassword(plain);
    for (std::size_t i = kScrambleKeyLength; i < plain.size(); ++i)
        EXPECT_EQ(scrambled[i], scrambled[i - kScrambleKeyLength]) << "position " << i;
}

TEST(PasswordScrambler, TextsWithTheSamePrefixScrambleToTheSamePrefix) {
    std::string a = scramblePassword("masterkey");
    std::string b = scramblePassword("master");
    std::string c = scramblePassword("mastermind and more");
    EXPECT_EQ(a.substr(0, 6), b);
    EXPECT_EQ(c.substr(0, 6), b);
    // Compares "key" with "min" at the same positions: different characters under the same key
    // bytes must differ.
    EXPECT_NE(a.substr(6), c.substr(6, 3));
}

TEST(PasswordScrambler, CharacterEqualToItsKeyByteScramblesToZero) {
    std::string plain(scrambleKey().begin(), scrambleKey().end());
    EXPECT_EQ(scramblePassword(plain), std::string(kScrambleKeyLength, '\0'));
    EXPECT_EQ(unscramblePassword(std::string(kScrambleKeyLength, '\0')), plain);
}

TEST(PasswordScrambler, CodesAboveOneHundredTwentySevenWrapAsUnsignedBytes) {
    for (unsigned code = 0; code < 256; ++code) {
        std::string plain(1, static_cast<char>(code));
        std::string scrambled = scramblePassword(plain);
        // Adding 256 first keeps the difference from going below zero; the remainder then brings
        // it back into 0 to 255.
        EXPECT_EQ(byteAt(scrambled, 0), (code + 256 - scrambleKey()[0]) % 256) << "code " << code;
        EXPECT_EQ(byteAt(unscramblePassword(plain), 0), (code + scrambleKey()[0]) % 256) << "code " << code;
        EXPECT_EQ(unscramblePassword(scrambled), plain) << "code " << code;
    }
}

TEST(PasswordScrambler, ArgumentIsNotChanged) {
    const std::string plain = "Secret\xE9";
    std::string copy = plain;
    scramblePassword(copy);
    unscramblePassword(copy);
    EXPECT_EQ(copy, plain);
}

TEST(PasswordScrambler, DefaultPasswordIsTheFactoryPasswordWithDefaultBuildSettings) {
    // The macro supplies either nothing or bytes each followed by a comma. The closing 0 keeps the
    // array from being empty, so a size of 1 means that no password was configured.
    static constexpr unsigned char configured[] = {CLOCKFERRY_DEFAULT_PASSWORD_BYTES 0};
    if (sizeof(configured) > 1) GTEST_SKIP() << "this build sets its own default password";
    EXPECT_EQ(unscramblePassword(defaultPassword()), "masterkey");
    EXPECT_NE(defaultPassword(), "masterkey") << "the default is held scrambled";
}
