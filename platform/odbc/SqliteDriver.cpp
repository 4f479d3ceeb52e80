#include "platform/odbc/SqliteDriver.h"

#include "platform/AsciiText.h"
#include "platform/FileStatus.h"
#include "platform/odbc/ConnectionString.h"

#include <limits>
#include <string_view>
#include <vector>

namespace platform {

namespace {

const ConnectionStringPair* findPair(const std::vector<ConnectionStringPair>& pairs, std::string_view key) {
    for (const auto& pair : pairs) {
        if (equalsIgnoringAsciiCase(pair.key, key)) return &pair;
    }
    return nullptr;
}

}  // namespace

bool isSqliteDriverLibrary(std::string_view library) {
    const std::size_t slash = library.rfind('/');
    const std::string file =
        lowerCaseAscii(std::string(slash == std::string_view::npos ? library : library.substr(slash + 1)));
    return file.find("sqlite3odbc") != std::string::npos;
}

// The driver reads its options with a plain search for "key=" up to the next ";", knowing
// no braces: behind a braced value that holds ";" (a password) an option would be read as part
// of it or not at all. In front of everything the user wrote, the driver finds them first.
std::string withSqliteDriverOptions(const std::string& connectionString) {
    const auto pairs = splitConnectionString(connectionString);
    std::string options;
    auto add = [&](const char* key, const char* value) {
        if (!findPair(pairs, key)) options += std::string(key) + "=" + value + ";";
    };
    add("NoCreat", "1");
    add("StepAPI", "1");
    return options + connectionString;
}

std::string explainSqliteConnectFailure(const std::string& connectionString, std::string message) {
    const auto pairs = splitConnectionString(connectionString);
    const ConnectionStringPair* database = findPair(pairs, "Database");
    if (!findPair(pairs, "DSN") && (!database || database->value.empty())) {
        return message + " (the connection string names no database file)";
    }
    if (!database || database->value.empty()) return message;
    switch (fileKind(database->value)) {
        case FileKind::Missing: return message + " (database file \"" + database->value + "\" not found)";
        case FileKind::Folder: return message + " (\"" + database->value + "\" is a folder, not a database file)";
        default: return message;
    }
}

std::string sqlIntegerLiteral(std::int64_t value) {
    if (value >= 0) return std::to_string(value);
    // The lowest value has no positive counterpart to negate.
    if (value == std::numeric_limits<std::int64_t>::min()) return "(-9223372036854775807-1)";
    return "(" + std::to_string(value) + ")";
}

}  // namespace platform
