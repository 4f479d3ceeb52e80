#pragma once
// What the BioStar access does differently when the connection string reaches a SQLite file
// through the SQLite3 ODBC driver (libsqlite3odbc):
//
// - The driver creates a missing database file unless told not to; a typo in the path would
//   then leave an empty file behind and fail later with "no such table". The option
//   NoCreat=1 makes it refuse instead, and the failure names the file.
// - By default the driver reads every result whole into memory before the first row is
//   handed out, and so does it for any statement with "?" parameters. With StepAPI=1 and the
//   statement's whole-number values written into its text, it hands rows out as SQLite makes
//   them, so a result of millions of events costs no memory in the driver.
//
// Internal to platform/odbc; whether a connection string reaches that driver is found out
// where the driver manager is at hand (OdbcConnection.cpp).
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Whether a driver library (a file name or path, as odbcinst.ini gives it) is the SQLite3
// ODBC driver's.
bool isSqliteDriverLibrary(std::string_view library);

// The string with NoCreat=1 and StepAPI=1 added, each unless the string sets it already.
std::string withSqliteDriverOptions(const std::string& connectionString);

// The driver's message for a connection that failed, with what is wrong with the file the
// string names, when something is: no file named, no such file, or a folder.
std::string explainSqliteConnectFailure(const std::string& connectionString, std::string message);

// A whole number as SQL text that reads back as the same value wherever it stands in a
// statement (negative values in parentheses, so that "a -:X" never becomes a comment).
std::string sqlIntegerLiteral(std::int64_t value);

}  // namespace platform
