#include "platform/odbc/SqliteDriver.h"

#include "platform/odbc/ConnectionString.h"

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

}  // namespace

bool isSqliteDriverLibrary(std::string_view library) {
    const std::size_t slash = library.rfind('/');
    const std::string file =
        lowerCase(std::string(slash == std::string_view::npos ? library : library.substr(slash + 1)));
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
