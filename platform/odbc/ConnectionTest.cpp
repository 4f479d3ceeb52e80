#include "platform/odbc/ConnectionTest.h"

#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"

#include <string>

namespace platform {

ConnectionTestResult testConnection(const std::string& connectionString) {
    ConnectionTestResult result;
    try {
        platform::OdbcConnection connection(connectionString);
        connection.open();
        connection.close();
        result.succeeded = true;
    } catch (const std::exception& e) {
        // OdbcError texts come masked already.
        result.message = e.what();
        if (result.message.empty()) result.message = "The driver gave no reason.";
    }
    return result;
}

}  // namespace platform
