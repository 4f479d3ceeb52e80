/*
 * Checks the hiding of passwords in connection strings and in driver messages, and that both agree
 * with the parser on what a password is. Two tables compare masked text exactly. A third sends the
 * same string through the parser and both maskers and compares their answers, so a change to the
 * rules in one of them shows up here. The last test follows a message through the conversion to
 * OdbcError.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/OdbcError.h"

namespace {

struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};
// Has to share a namespace with MaskCase for googletest to find it. Without it a row would be
// printed as a dump of its bytes.
void PrintTo(const MaskCase& row, std::ostream* out) { *out << row.name; }

class MaskConnectionStringPasswords : public ::testing::TestWithParam<MaskCase> {};

// The comparison is exact, so it also proves that everything outside the password values comes
// back byte for byte, with its spelling, order and empty parts.
TEST_P(MaskConnectionStringPasswords, HidesOnlyPasswordValues) {
    EXPECT_EQ(platform::maskConnectionStringPasswords(GetParam().text), GetParam().masked);
}

// A value ends at the next semicolon unless it is braced or in double quotes, where the closing
// sign is doubled to stand for itself: "a;""b" is one value. Blanks before the value stay and
// those after it go with it, so " Password = abc ;" becomes " Password = ********;". An unclosed
// brace hides the rest, since its end is unknown. A quoted Extended Properties value is a
// connection string in its own right and is masked inside, with its other keys and outer quotes
// kept.
INSTANTIATE_TEST_SUITE_P(
    Strings, MaskConnectionStringPasswords,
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
        MaskCase{"EmptyValueShowsThatItIsEmpty", "PWD=;UID=sa", "PWD=;UID=sa"},
        MaskCase{"SimilarKeysUntouched", "PWDX=1;MyPassword=2;Password Policy=3;UID=pwd",
                 "PWDX=1;MyPassword=2;Password Policy=3;UID=pwd"},
        MaskCase{"BracedOtherValueKept", "Driver={SQL Server};Server=.;UID=sa", "Driver={SQL Server};Server=.;UID=sa"},
        MaskCase{"NestedExtendedProperties",
                 "Provider=MSDASQL.1;Extended Properties=\"DSN=BioStar;UID=sa;PWD=xyz;APP=Clock\";Initial Catalog=BS",
                 "Provider=MSDASQL.1;Extended Properties=\"DSN=BioStar;UID=sa;PWD=********;APP=Clock\";Initial "
                 "Catalog=BS"},
        MaskCase{"NestedBracedPassword", "Extended Properties=\"DSN=B;PWD={p;\"\"q}\"",
                 "Extended Properties=\"DSN=B;PWD=********\""},
        MaskCase{"PartsWithoutValueKept", "junk;;PWD=abc;", "junk;;PWD=********;"},
        MaskCase{"EightBitBytesKept", "DATABASE=/data/b\xe9;PWD=\xe9t\xe9", "DATABASE=/data/b\xe9;PWD=********"}),
    [](const auto& info) { return std::string(info.param.name); });

class MaskMessagePasswords : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskMessagePasswords, HidesPasswordsADriverRepeats) {
    EXPECT_EQ(platform::maskMessagePasswords(GetParam().text), GetParam().masked);
}

// Here the key may follow ordinary words, as in "login failed: PWD=two words;UID=sa". The value
// runs to the semicolon, not to the first blank; stopping at the blank would leave "words"
// readable.
INSTANTIATE_TEST_SUITE_P(
    Messages, MaskMessagePasswords,
    ::testing::Values(MaskCase{"NoPassword", "[unixODBC][Driver Manager]Data source name not found",
                               "[unixODBC][Driver Manager]Data source name not found"},
                      MaskCase{"ShortPasswordNotSoughtInOtherWords", "[unixODBC] x failed", "[unixODBC] x failed"},
                      MaskCase{"RepeatedConnectionString", "bad string 'DSN=a;UID=u;PWD=secret;X=1'",
                               "bad string 'DSN=a;UID=u;PWD=********;X=1'"},
                      MaskCase{"BracedValueAndWhatFollowsItToTheSeparator", "Password={a;b}}c} rejected",
                               "Password=********"},
                      MaskCase{"AnyLetterCaseAtTheEnd", "login pWd=abc", "login pWd=********"},
                      MaskCase{"ValueWithBlanksMaskedWhole", "login failed: PWD=two words;UID=sa",
                               "login failed: PWD=********;UID=sa"},
                      MaskCase{"EmptyValueLeftAlone", "PWD=;", "PWD=;"}),
    [](const auto& info) { return std::string(info.param.name); });

// The cases on which separate rules used to disagree: every use of the grammar reads them
// the same way (a key is the whole key, blanks around it and its value dropped).
struct GrammarCase {
    const char* name;
    std::string text;
    // False when the key merely contains a password key's name; the value must then stay readable
    // in both masked texts.
    bool isPassword;
    // The bare value, without braces or surrounding blanks. It must not be empty, because
    // searching for an empty string always succeeds, and a password row must not repeat it
    // elsewhere in its text.
    std::string value;
};
void PrintTo(const GrammarCase& row, std::ostream* out) { *out << row.name; }

class OneGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(OneGrammar, ParsingAndBothMaskersAgree) {
    const GrammarCase& c = GetParam();
    const platform::ConnectionStringParts parts = platform::parseConnectionString(c.text);
    // A key such as MyPassword must not fill the password field, so those rows expect it empty.
    EXPECT_EQ(parts.password, c.isPassword ? c.value : "");
    const std::string maskedString = platform::maskConnectionStringPasswords(c.text);
    const std::string maskedMessage = platform::maskMessagePasswords(c.text);
    // Checks both directions at once: a password must be gone, and any other value must still be
    // there. For "DSN=x;MyPassword=secret1" the search finds secret1, so the left side is false,
    // as isPassword is.
    EXPECT_EQ(maskedString.find(c.value) == std::string::npos, c.isPassword) << maskedString;
    EXPECT_EQ(maskedMessage.find(c.value) == std::string::npos, c.isPassword) << maskedMessage;
    // The two maskers must also agree on the rest of the text, such as the blanks kept around the
    // equals sign.
    EXPECT_EQ(maskedString, maskedMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneGrammar,
    ::testing::Values(GrammarCase{"LongerKeyIsAnotherKey", "DSN=x;MyPassword=secret1", false, "secret1"},
                      GrammarCase{"BlanksAroundEquals", "DSN=x;Password = secret2", true, "secret2"},
                      GrammarCase{"PwdInBraces", "DSN=x;PWD={se;cret3}", true, "se;cret3"},
                      GrammarCase{"KeyWithTrailingWordIsAnotherKey", "DSN=x;Password Policy=secret4", false,
                                  "secret4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OdbcErrorText, ComesWithPasswordsMasked) {
    std::string shown;
    try {
        try {
            throw std::runtime_error("login failed for DSN=x;UID=sa;PWD=Secret7;");
        } catch (...) {
            // Needs the exception that is being handled, so the call stays inside the catch block.
            // If it did not throw an OdbcError with a text, shown would remain empty and the
            // comparison below would fail.
            platform::rethrowAsOdbcError();
        }
    } catch (const platform::OdbcError& e) {
        shown = e.what();
    }
    EXPECT_EQ(shown, "login failed for DSN=x;UID=sa;PWD=********;");
}

}  // namespace
