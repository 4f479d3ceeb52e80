#pragma once
// "Test connection" of the connection string builder: opens the string the way the programs
// open BioStar (platform::OdbcConnection, never prompting), closes it again, and reports the
// driver's answer.
#include <string>

namespace ui {

struct ConnectionTestResult {
    bool succeeded = false;
    // The driver's own message on failure (passwords masked, see maskMessagePasswords);
    // empty on success.
    std::string message;
};

ConnectionTestResult testConnection(const std::string& connectionString);

// Some drivers repeat the connection string in their messages; a password must not reach the
// screen that way. Masks every value after "PWD=" or "Password=" (any letter case), braced
// or plain, up to the end of its pair.
std::string maskMessagePasswords(std::string message);

}  // namespace ui
