#pragma once
// "Test connection" of the connection string builder: opens the string the way the programs
// open BioStar (platform::OdbcConnection, never prompting), closes it again, and reports the
// driver's answer.
#include <string>

namespace platform {

struct ConnectionTestResult {
    bool succeeded = false;
    // The driver's own message on failure (passwords masked, see platform::maskMessagePasswords);
    // empty on success.
    std::string message;
};

ConnectionTestResult testConnection(const std::string& connectionString);

}  // namespace platform
