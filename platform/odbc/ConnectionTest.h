#pragma once
// "Test connection" of the connection string builder: opens the string the way the programs
// open BioStar (platform::OdbcConnection, never prompting), closes it again, and reports the
// answer with what it tried to open.
#include <string>

namespace platform {

struct ConnectionTestResult {
    bool succeeded = false;
    // On failure, what the string names to open, for the user to check: a SQLite database's
    // file, "server S, database D", "database D" or "data source N"; empty when it names none.
    std::string target;
    // On failure: a SQLite database file that is not there (it is never created by a test).
    bool missingFile = false;
    // On failure otherwise, the driver's own message (passwords masked, see
    // platform::maskMessagePasswords).
    std::string message;
};

ConnectionTestResult testConnection(const std::string& connectionString);

}  // namespace platform
