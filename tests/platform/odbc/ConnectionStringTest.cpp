/*
 * Checks that ODBC connection strings are read into fields, written back in one standard form and
 * shown with their passwords hidden. The round-trip table runs parsing and composing apart from
 * each other and then feeds the composed text through both again. Quoting of single values has its
 * own table, and masking is checked on fields filled in by hand.
 */
#include <gtest/gtest.h>

#include "platform/odbc/ConnectionString.h"

using platform::ConnectionStringParts;

namespace platform {
// Googletest finds this through the namespace of its argument, so it has to stay in platform. A
// failed comparison then shows the fields by name instead of as raw bytes.
void PrintTo(const ConnectionStringParts& p, std::ostream* out) {
    *out << "{driver=" << p.driver << " dsn=" << p.dataSource << " server=" << p.server << " database=" << p.database
         << " user=" << p.user << " password=" << p.password << " options=" << p.options << "}";
}
}  // namespace platform

struct RoundTripCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    std::string text;
    // Filled by position: driver, data source, server, database, user, password, options. The
    // first six hold bare values without their quoting; options keeps its text as written, braces
    // included.
    ConnectionStringParts parts;
    std::string composed;
};

class ConnectionStringRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ConnectionStringRoundTrip, ParsesIntoFieldsAndComposesTheStandardForm) {
    const RoundTripCase& c = GetParam();
    EXPECT_EQ(platform::parseConnectionString(c.text), c.parts);
    // Composing starts from the expected fields, not from what the parser returned, so a parsing
    // mistake cannot hide or cause a composing failure.
    EXPECT_EQ(platform::composeConnectionString(c.parts), c.composed);
    // The composed form reads back into the same fields and composes to itself.
    EXPECT_EQ(platform::parseConnectionString(c.composed), c.parts);
    EXPECT_EQ(platform::composeConnectionString(platform::parseConnectionString(c.composed)), c.composed);
}

// The standard form puts the driver or data source first, then server, database, user and
// password, with other options last. A driver is braced even if it came bare: Driver=SQLite3
// becomes DRIVER={SQLite3}. The first of two passwords counts, so PWD=first;Password=second keeps
// first. Driver and data source exclude each other the same way, and the loser is dropped, not
// moved to the options. In {a;b}}c} the doubled brace stands for one, giving a;b}c. An unclosed
// brace takes the rest of the text as the value and is closed on writing.
INSTANTIATE_TEST_SUITE_P(
    Strings, ConnectionStringRoundTrip,
    ::testing::Values(
        RoundTripCase{"Empty", "", {}, ""},
        RoundTripCase{"SqliteDriver",
                      "Driver=SQLite3;Database=/var/lib/biostar/BioStar.db;",
                      {"SQLite3", "", "", "/var/lib/biostar/BioStar.db", "", "", ""},
                      "DRIVER={SQLite3};DATABASE=/var/lib/biostar/BioStar.db"},
        RoundTripCase{"SqlServerDriverWithEveryField",
                      "DRIVER={ODBC Driver 17 for SQL Server};SERVER=tcp:db01,1433;"
                      "DATABASE=BioStar;UID=sa;PWD=s3cret",
                      {"ODBC Driver 17 for SQL Server", "", "tcp:db01,1433", "BioStar", "sa", "s3cret", ""},
                      "DRIVER={ODBC Driver 17 for SQL Server};SERVER=tcp:db01,1433;"
                      "DATABASE=BioStar;UID=sa;PWD=s3cret"},
        RoundTripCase{"DataSourceName",
                      "DSN=BioStar;UID=admin;PWD=pw",
                      {"", "BioStar", "", "", "admin", "pw", ""},
                      "DSN=BioStar;UID=admin;PWD=pw"},
        RoundTripCase{"KeysInAnyLetterCase",
                      "driver={SQLite3};dAtAbAsE=a.db;uid=u;pwd=p",
                      {"SQLite3", "", "", "a.db", "u", "p", ""},
                      "DRIVER={SQLite3};DATABASE=a.db;UID=u;PWD=p"},
        RoundTripCase{"OtherNamesOfTheFields",
                      "Password=p;User ID=u;Initial Catalog=BioStar;Server=host",
                      {"", "", "host", "BioStar", "u", "p", ""},
                      "SERVER=host;DATABASE=BioStar;UID=u;PWD=p"},
        RoundTripCase{"PasswordWithSemicolonAndClosingBrace",
                      "DSN=x;PWD={a;b}}c}",
                      {"", "x", "", "", "", "a;b}c", ""},
                      "DSN=x;PWD={a;b}}c}"},
        RoundTripCase{"PasswordWithOpeningBrace", "DSN=x;PWD={{x}", {"", "x", "", "", "", "{x", ""}, "DSN=x;PWD={{x}"},
        RoundTripCase{"PasswordWithBlanksAround",
                      "DSN=x;PWD={ pass word }",
                      {"", "x", "", "", "", " pass word ", ""},
                      "DSN=x;PWD={ pass word }"},
        RoundTripCase{"PasswordWithEqualsSign", "DSN=x;PWD=a=b", {"", "x", "", "", "", "a=b", ""}, "DSN=x;PWD=a=b"},
        RoundTripCase{"PlainValuesTrimmedAndEmptyPiecesDropped",
                      " ;; SERVER =  host  ; DATABASE= db ;;",
                      {"", "", "host", "db", "", "", ""},
                      "SERVER=host;DATABASE=db"},
        RoundTripCase{"FurtherOptionsKeptInOrder",
                      "DRIVER={FreeTDS};SERVER=h;Port=1433;TDS_Version=7.4;ClientCharset={UTF-8;x}",
                      {"FreeTDS", "", "h", "", "", "", "Port=1433;TDS_Version=7.4;ClientCharset={UTF-8;x}"},
                      "DRIVER={FreeTDS};SERVER=h;Port=1433;TDS_Version=7.4;ClientCharset={UTF-8;x}"},
        RoundTripCase{"FieldsAfterOptionsComeFirst",
                      "Timeout=5;UID=u;DSN=d",
                      {"", "d", "", "", "u", "", "Timeout=5"},
                      "DSN=d;UID=u;Timeout=5"},
        RoundTripCase{"DriverBeforeDataSourceWins",
                      "DRIVER={SQLite3};DSN=Other;Database=a",
                      {"SQLite3", "", "", "a", "", "", ""},
                      "DRIVER={SQLite3};DATABASE=a"},
        RoundTripCase{"DataSourceBeforeDriverWins",
                      "DSN=BioStar;DRIVER={SQLite3}",
                      {"", "BioStar", "", "", "", "", ""},
                      "DSN=BioStar"},
        RoundTripCase{"FirstPasswordWins",
                      "DSN=d;PWD=first;Password=second",
                      {"", "d", "", "", "", "first", ""},
                      "DSN=d;PWD=first"},
        RoundTripCase{
            "DriverNameWithBrace", "DRIVER={odd}}name}", {"odd}name", "", "", "", "", "", ""}, "DRIVER={odd}}name}"},
        RoundTripCase{"UnclosedBraceRunsToTheEnd",
                      "DSN=d;PWD={abc;def",
                      {"", "d", "", "", "", "abc;def", ""},
                      "DSN=d;PWD={abc;def}"},
        RoundTripCase{"EightBitValue",
                      "DSN=d;UID=J\xc3\xa9r\xc3\xb4me",
                      {"", "d", "", "", "J\xc3\xa9r\xc3\xb4me", "", ""},
                      "DSN=d;UID=J\xc3\xa9r\xc3\xb4me"}),
    [](const auto& info) { return std::string(info.param.name); });

struct QuoteCase {
    const char* name;
    std::string value;
    std::string written;
};

class QuoteConnectionValue : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteConnectionValue, BracesOnlyWhereNeeded) {
    EXPECT_EQ(platform::quoteConnectionValue(GetParam().value), GetParam().written);
}

// Braces are needed for a semicolon, a brace, or a blank at either end, which reading would
// otherwise trim. Only the closing brace is doubled: a} becomes {a}}}, an opening brace, a, the
// doubled brace and the final one, while {a becomes {{a}. An equals sign or an inner blank needs
// nothing, because a bare value runs to the next semicolon.
INSTANTIATE_TEST_SUITE_P(
    Values, QuoteConnectionValue,
    ::testing::Values(QuoteCase{"Empty", "", ""}, QuoteCase{"Plain", "BioStar", "BioStar"},
                      QuoteCase{"InnerBlank", "Bio Star", "Bio Star"}, QuoteCase{"Semicolon", "a;b", "{a;b}"},
                      QuoteCase{"OpeningBrace", "{a", "{{a}"}, QuoteCase{"ClosingBraceDoubled", "a}", "{a}}}"},
                      QuoteCase{"LeadingBlank", " a", "{ a}"}, QuoteCase{"TrailingBlank", "a ", "{a }"},
                      QuoteCase{"EqualsSign", "a=b", "a=b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComposeMaskedConnectionString, HidesEveryPassword) {
    // A password sits in both places that can carry one: the field, and the options under the
    // key's longer name. The field's value would need braces if written out, so the mask has to
    // replace the quoting too.
    ConnectionStringParts parts{"SQLite3", "", "", "a.db", "u", "s3cret;}", "Password=other;X=1"};
    const std::string masked = platform::composeMaskedConnectionString(parts);
    // The mask is eight asterisks whatever it covers: the five letters of "other" give the same
    // text, so the length does not show.
    EXPECT_EQ(masked, "DRIVER={SQLite3};DATABASE=a.db;UID=u;PWD=********;Password=********;X=1");
    // An empty password writes no PWD key at all, so the masked text still tells "none given" from
    // "hidden".
    parts.password.clear();
    parts.options.clear();
    EXPECT_EQ(platform::composeMaskedConnectionString(parts), "DRIVER={SQLite3};DATABASE=a.db;UID=u");
}
