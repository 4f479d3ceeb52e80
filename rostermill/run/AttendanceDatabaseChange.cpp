/*
 * Turns a database path given by hand into a folder and a file name, and copies a location into
 * the store's fields; writing the store out stays with the caller.
 */
#include "rostermill/run/AttendanceDatabaseChange.h"

#include "common/PasswordScrambler.h"

namespace rostermill {

std::optional<DatabaseFile> splitDatabasePath(const std::string& path) {
    const bool posixForm = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
    // A path that mixes both kinds splits at the backslash: "C:\data/att.fdb" gives "C:\" and
    // "data/att.fdb".
    const std::size_t last = path.rfind(posixForm ? '/' : '\\');
    if (last == std::string::npos || last + 1 == path.size()) return std::nullopt;
    return DatabaseFile{path.substr(0, last + 1), path.substr(last + 1)};
}

void putLocation(common::ConnectionSettingsStore& store, const AttendanceLocation& location) {
    store.protocol = location.protocol;
    store.databaseServer = location.server;
    store.databasePath = location.path;
    store.databaseName = location.name;
    store.userName = location.user;
    store.password = common::scramblePassword(location.password.reveal());
}

}  // namespace rostermill
