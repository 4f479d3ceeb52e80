/*
 * Tries a connection string by really opening and closing it, and turns the outcome into a result
 * instead of an exception. The target is worked out from the string before the attempt, so it is
 * at hand when opening throws; success clears it again. After a failure the string is parsed once
 * more to tell a missing SQLite file from other causes.
 */
#include "platform/odbc/ConnectionTest.h"

#include "platform/AsciiText.h"
#include "platform/FileStatus.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"

#include <string>

namespace platform {

namespace {

// Matches on part of the name in any letter case, so "SQLite3" and "SQLite3 ODBC Driver" both
// count.
bool isSqliteDriver(const std::string& driver) { return lowerCaseAscii(driver).find("sqlite") != std::string::npos; }

std::string connectionTarget(const std::string& connectionString) {
    const ConnectionStringParts parts = parseConnectionString(connectionString);
    // A SQLite string names its file in DATABASE, so SERVER and DSN are not looked at; without
    // DATABASE the target stays empty.
    if (isSqliteDriver(parts.driver)) return parts.database;
    if (!parts.server.empty())
        return "server " + parts.server + (parts.database.empty() ? "" : ", database " + parts.database);
    if (!parts.database.empty()) return "database " + parts.database;
    if (!parts.dataSource.empty()) return "data source " + parts.dataSource;
    return {};
}

// Opening such a string would make an empty database in the file's place.
bool missingSqliteDatabase(const std::string& connectionString) {
    const ConnectionStringParts parts = parseConnectionString(connectionString);
    return isSqliteDriver(parts.driver) && !parts.database.empty() && fileKind(parts.database) == FileKind::Missing;
}

}  // namespace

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
        result.missingFile = missingSqliteDatabase(connectionString);
    }
    return result;
}

}  // namespace platform
