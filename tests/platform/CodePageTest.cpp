#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::string everyByte() {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
    return bytes;
}

// Windows-1252 from its own table: the letters where the site keeps them, and every byte,
// the five unassigned ones included, back as it was.
TEST(CodePage, Windows1252ReadsAndWritesEveryByte) {
    const platform::CodePage cp = platform::CodePage::windows1252();
    EXPECT_EQ(cp.decode("caf\xE9 \x80 \x9F \x81"), u"caf\u00E9 \u20AC \u0178 \u0081");
    EXPECT_EQ(cp.encode(cp.decode(everyByte())), everyByte());
    std::size_t refusedAt = 99;
    EXPECT_EQ(cp.encode(u"ab\u0141c", &refusedAt), std::nullopt);  // "Ł"
    EXPECT_EQ(refusedAt, 2u);
    EXPECT_EQ(cp.encode(u"\uFFFD"), std::nullopt);
}

// Another code page through iconv: its own letters, every byte back; names that are no
// single-byte code page with ASCII below refused.
TEST(CodePage, NamedThroughIconv) {
    const auto centralEurope = platform::CodePage::named("CP1250");
    ASSERT_TRUE(centralEurope);
    EXPECT_EQ(centralEurope->decode("\xA3\xF3\x64\xBC"), u"\u0141\u00F3d\u013D");
    EXPECT_EQ(centralEurope->encode(centralEurope->decode(everyByte())), everyByte()) << "holes come back too";
    EXPECT_EQ(centralEurope->encode(u"\u00E6"), std::nullopt) << "æ is not in CP1250";

    for (const char* name : {"UTF-8", "SHIFT_JIS", "UTF-16", "EBCDIC-US", "NO-SUCH-CODE-PAGE", ""})
        EXPECT_FALSE(platform::CodePage::named(name)) << name;
}

class CodePageVariable : public ::testing::Test {
protected:
    ~CodePageVariable() override { ::unsetenv(platform::kCodePageVariable); }
};

TEST_F(CodePageVariable, NamesTheCodePageOrIsRefusedWithWhy) {
    std::string problem;
    ::unsetenv(platform::kCodePageVariable);
    EXPECT_EQ(platform::codePageFromEnvironment(problem)->name(), "Windows-1252");
    ::setenv(platform::kCodePageVariable, "ISO-8859-2", 1);
    EXPECT_EQ(platform::codePageFromEnvironment(problem)->decode("\xA3"), u"\u0141");
    EXPECT_TRUE(problem.empty());
    ::setenv(platform::kCodePageVariable, "UTF-8", 1);
    EXPECT_FALSE(platform::codePageFromEnvironment(problem));
    EXPECT_NE(problem.find("CLOCKFERRY_CODEPAGE names \"UTF-8\""), std::string::npos) << problem;
}

}  // namespace
