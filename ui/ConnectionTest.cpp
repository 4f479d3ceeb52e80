/*
 * Tries a connection string by opening and closing one connection, and reports success or the
 * exception's text with the string's password masked out of it.
 */
#include "ui/ConnectionTest.h"

#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "ui/ConnectionStringParts.h"

namespace ui {
namespace {

// Some drivers echo the connection string in their messages; the password must not reach
// the screen that way.
std::string withoutPassword(std::string message, const std::string& connectionString) {
    const std::string password = parseConnectionString(connectionString).password;
    // An empty search text would match at every position and insert masks without end.
    if (password.empty()) return message;
    // The search goes on after the eight asterisks just written; a password of "*" would otherwise
    // be found again in its own mask forever.
    for (std::size_t at = message.find(password); at != std::string::npos;
         at = message.find(password, at + 8)) {
        message.replace(at, password.size(), "********");
    }
    return message;
}

}  // namespace

ConnectionTestResult testConnection(const std::string& connectionString) {
    ConnectionTestResult result;
    try {
        platform::OdbcConnection connection(connectionString);
        connection.open();
        connection.close();
        result.succeeded = true;
    } catch (const std::exception& e) {
        result.message = withoutPassword(e.what(), connectionString);
        if (result.message.empty()) result.message = "The driver gave no reason.";
    }
    return result;
}

}  // namespace ui
