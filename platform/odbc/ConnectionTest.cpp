#include "platform/odbc/ConnectionTest.h"

#include "platform/AsciiText.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"

#include <filesystem>
#include <string>

namespace platform {

namespace {

bool isSqliteDriver(const std::string& driver) {
    const std::string lower = [&] {
        std::string text = driver;
        for (char& c : text) c = asciiLower(c);
        return text;
    }();
    return lower.find("sqlite") != std::string::npos;
}

}  // namespace

std::string connectionTarget(const std::string& connectionString) {
    const ConnectionStringParts parts = parseConnectionString(connectionString);
    if (isSqliteDriver(parts.driver)) return parts.database;
    if (!parts.server.empty())
        return "server " + parts.server + (parts.database.empty() ? "" : ", database " + parts.database);
    if (!parts.database.empty()) return "database " + parts.database;
    if (!parts.dataSource.empty()) return "data source " + parts.dataSource;
    return {};
}

std::string missingSqliteDatabase(const std::string& connectionString) {
    const ConnectionStringParts parts = parseConnectionString(connectionString);
    if (!isSqliteDriver(parts.driver) || parts.database.empty()) return {};
    std::error_code error;
    const auto status = std::filesystem::status(parts.database, error);
    return status.type() == std::filesystem::file_type::not_found ? parts.database : std::string();
}

ConnectionTestResult testConnection(const std::string& connectionString) {
    ConnectionTestResult result;
    result.target = connectionTarget(connectionString);
    // The connection never creates a missing SQLite file; it fails, and the test says which.
    try {
        platform::OdbcConnection connection(connectionString);
        connection.open();
        connection.close();
        result.succeeded = true;
        result.target.clear();
    } catch (const std::exception& e) {
        // OdbcError texts come masked already.
        result.message = e.what();
        if (result.message.empty()) result.message = "The driver gave no reason.";
        result.missingFile = !missingSqliteDatabase(connectionString).empty();
    }
    return result;
}

}  // namespace platform
