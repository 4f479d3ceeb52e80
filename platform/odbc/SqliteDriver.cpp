#include "platform/odbc/SqliteDriver.h"

#include "platform/odbc/ConnectionStringParts.h"

#include <sqlext.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <string_view>
#include <vector>

namespace platform {

namespace {

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const ConnectionStringPair* findPair(const std::vector<ConnectionStringPair>& pairs, std::string_view key) {
    for (const auto& pair : pairs) {
        if (sameText(pair.key, key)) return &pair;
    }
    return nullptr;
}

// Walks a driver manager list (SQLDrivers or SQLDataSources) and returns the second text of
// the entry whose name matches, or nothing.
template <class Lister>
std::string lookUp(SQLHENV environment, Lister lister, std::string_view name, bool attributes) {
    std::vector<SQLCHAR> first(1024), second(8192);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT firstLength = 0, secondLength = 0;
        const SQLRETURN rc =
            lister(environment, direction, first.data(), static_cast<SQLSMALLINT>(first.size()), &firstLength,
                   second.data(), static_cast<SQLSMALLINT>(second.size()), &secondLength);
        if (!SQL_SUCCEEDED(rc)) return {};
        direction = SQL_FETCH_NEXT;
        if (firstLength >= static_cast<SQLSMALLINT>(first.size())) continue;
        const std::string_view entry(reinterpret_cast<const char*>(first.data()),
                                     static_cast<std::size_t>(firstLength));
        if (!sameText(entry, name)) continue;
        std::size_t length = secondLength < 0 ? 0 : static_cast<std::size_t>(secondLength);
        length = std::min(length, second.size() - 1);
        if (!attributes) return std::string(reinterpret_cast<const char*>(second.data()), length);
        // Driver attributes come as "key=value" texts, each ended by a NUL.
        std::string_view list(reinterpret_cast<const char*>(second.data()), second.size());
        while (!list.empty() && list.front() != '\0') {
            const std::size_t end = std::min(list.find('\0'), list.size());
            const std::string_view attribute = list.substr(0, end);
            const std::size_t equals = attribute.find('=');
            if (equals != std::string_view::npos && sameText(attribute.substr(0, equals), "Driver")) {
                return std::string(attribute.substr(equals + 1));
            }
            list.remove_prefix(std::min(end + 1, list.size()));
        }
        return {};
    }
}

}  // namespace

bool usesSqliteDriver(SQLHENV environment, const std::string& connectionString) {
    const auto pairs = splitConnectionString(connectionString);
    // Of DRIVER and DSN the first one written counts, as for the driver manager.
    std::string driver;
    for (const auto& pair : pairs) {
        if (sameText(pair.key, "DRIVER")) {
            driver = pair.value;
            break;
        }
        if (sameText(pair.key, "DSN")) {
            driver = lookUp(environment, SQLDataSources, pair.value, false);
            break;
        }
    }
    if (driver.empty()) return false;
    std::string library = driver;
    if (driver.find('/') == std::string::npos) {
        library = lookUp(environment, SQLDrivers, driver, true);
        if (library.empty()) library = driver;
    }
    const std::size_t slash = library.rfind('/');
    const std::string file = lowerCase(slash == std::string::npos ? library : library.substr(slash + 1));
    return file.find("sqlite3odbc") != std::string::npos;
}

std::string withSqliteDriverOptions(const std::string& connectionString) {
    const auto pairs = splitConnectionString(connectionString);
    std::string text = connectionString;
    auto add = [&](const char* key, const char* value) {
        if (findPair(pairs, key)) return;
        std::size_t end = text.find_last_not_of(" \t");
        if (end != std::string::npos && text[end] != ';') text += ';';
        text += std::string(key) + "=" + value + ";";
    };
    add("NoCreat", "1");
    add("StepAPI", "1");
    return text;
}

std::string explainSqliteConnectFailure(const std::string& connectionString, std::string message) {
    const auto pairs = splitConnectionString(connectionString);
    const ConnectionStringPair* database = findPair(pairs, "Database");
    if (!findPair(pairs, "DSN") && (!database || database->value.empty())) {
        return message + " (the connection string names no database file)";
    }
    if (!database || database->value.empty()) return message;
    struct stat info {};
    if (::stat(database->value.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return message + " (database file \"" + database->value + "\" not found)";
        }
        return message;
    }
    if (S_ISDIR(info.st_mode)) return message + " (\"" + database->value + "\" is a folder, not a database file)";
    return message;
}

std::string sqlIntegerLiteral(std::int64_t value) {
    if (value >= 0) return std::to_string(value);
    // The lowest value has no positive counterpart to negate.
    if (value == std::numeric_limits<std::int64_t>::min()) return "(-9223372036854775807-1)";
    return "(" + std::to_string(value) + ")";
}

}  // namespace platform
