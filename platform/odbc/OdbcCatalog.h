#pragma once
// What the ODBC driver manager knows: the installed drivers (odbcinst.ini) and the configured
// data sources (user and system odbc.ini), for the connection string builder's lists.
#include <string>
#include <vector>

namespace platform {

// Driver names as a DRIVER= value takes them, in the driver manager's order, without repeats.
// Empty when the driver manager cannot be reached.
std::vector<std::string> installedOdbcDrivers();

// Data source names as a DSN= value takes them, user and system sources, without repeats.
std::vector<std::string> odbcDataSources();

}  // namespace platform
