#pragma once
// The attendance database's location set by hand (`rostermill set-database`): the database
// file's path split into the folder and file name the connection settings store keeps, so
// that what is stored is what loadAttendanceLocation reads back, and the location put into
// the store with the password scrambled.
#include "common/ConnectionSettingsStore.h"
#include "rostermill/run/AttendanceConnection.h"

#include <optional>
#include <string>

namespace rostermill {

struct DatabaseFile {
    std::string folder;  // ending with its separator
    std::string name;
};

// Splits at the last separator of the kind the store ends a folder with when it reads it
// back: "/" for a path in POSIX form (a "/" and no "\"), else "\". Nothing when the path has
// no such separator (a bare file name or an alias, which the store cannot keep) or nothing
// after it.
std::optional<DatabaseFile> splitDatabasePath(const std::string& path);

// Puts protocol, server, folder, file name, user and the password (scrambled) into the
// store; its other fields (the driver, the audit database) keep what they hold.
void putLocation(common::ConnectionSettingsStore& store, const AttendanceLocation& location);

}  // namespace rostermill
