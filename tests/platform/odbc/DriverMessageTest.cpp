/*
 * Checks that passwords are hidden in the error text a database driver returns, which may quote
 * the connection string it was given. The table tests the masking function alone; the last test
 * sends an ordinary exception through the conversion to OdbcError and reads the text a caller
 * would see.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/odbc/DriverMessage.h"
#include "platform/odbc/OdbcError.h"

struct MaskCase {
    const char* name;
    std::string message;
    std::string shown;
};

class MaskMessagePasswords : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskMessagePasswords, HidesPasswordsADriverRepeats) {
    EXPECT_EQ(platform::maskMessagePasswords(GetParam().message), GetParam().shown);
}

// The key is found in the middle of free text and keeps its spelling: "login pWd=abc" becomes
// "login pWd=********". An empty value, as in "PWD=;", is not given a mask.
INSTANTIATE_TEST_SUITE_P(
    Messages, MaskMessagePasswords,
    ::testing::Values(MaskCase{"NoPassword", "[unixODBC][Driver Manager]Data source name not found",
                               "[unixODBC][Driver Manager]Data source name not found"},
                      MaskCase{"ShortPasswordNotSoughtInOtherWords", "[unixODBC] x failed", "[unixODBC] x failed"},
                      MaskCase{"RepeatedConnectionString", "bad string 'DSN=a;UID=u;PWD=secret;X=1'",
                               "bad string 'DSN=a;UID=u;PWD=********;X=1'"},
                      MaskCase{"BracedValue", "Password={a;b}}c} rejected", "Password=******** rejected"},
                      MaskCase{"AnyLetterCaseAtTheEnd", "login pWd=abc", "login pWd=********"},
                      MaskCase{"EmptyValueLeftAlone", "PWD=;", "PWD=;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OdbcErrorText, ComesWithPasswordsMasked) {
    std::string shown;
    try {
        try {
            throw std::runtime_error("login failed for DSN=x;UID=sa;PWD=Secret7;");
        } catch (...) {
            // Takes no argument and works on the exception being handled, so it must be called
            // inside a catch block. What it throws leaves this inner try, hence the outer one.
            platform::rethrowAsOdbcError();
        }
    } catch (const platform::OdbcError& e) {
        shown = e.what();
    }
    EXPECT_EQ(shown, "login failed for DSN=x;UID=sa;PWD=********;");
}
