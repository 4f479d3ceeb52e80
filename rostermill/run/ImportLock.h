#pragma once
// One import at a time per attendance database. Two runs writing to the same database at
// once would each find the other's rows "there already"; with the embedded engine the second
// cannot even attach and says so in Firebird's terms. The run takes this lock before it
// touches the database, so a second Rostermill is told plainly who holds it.
//
// The lock file sits beside the settings file, in the folder of the file it really is (a
// settings file that is a link puts it beside the file it names, as Clockferry's export lock
// is), under a name made from the database's location, so that every way of writing one
// location (a link, "..", the host in capitals) names one lock. Only the programs' own
// account (and the group allowed to run them) can create files there, and the scheduled
// service and a desktop session both see it, which a temporary folder gives neither: any
// account can make a file in /tmp first, and a service's private /tmp is not the desktop's.
// The program folder would not do either: an installed program's folder is the system's,
// read-only to the service.
//   platform::FileLock lock = takeImportLockBeside(environment.settingsPath, location);
//   if (!lock.held()) host.showError(importLockRefusal(location, lock));
#include "platform/FileLock.h"
#include "rostermill/run/AttendanceConnection.h"

#include <optional>
#include <string>

namespace platform {
class FirebirdDatabase;
}

namespace rostermill {

// The folder the import locks sit in: the settings file's, links resolved; ends with its separator.
std::string importLockFolderBeside(const std::string& settingsPath);
// The lock file for the attendance database at location, beside the settings file.
std::string importLockPathBeside(const std::string& settingsPath, const AttendanceLocation& location);

// Tries once, without waiting.
platform::FileLock takeImportLockBeside(const std::string& settingsPath, const AttendanceLocation& location);

// The error box's text for a lock that was not taken: who holds it, or why it could not be
// taken at all.
std::string importLockRefusal(const AttendanceLocation& location, const platform::FileLock& lock);
// The same for a holder found another way ("Rostermill on host X, process 123").
std::string importLockRefusal(const AttendanceLocation& location, const std::string& holder);

// Another import attached to the open database, from another machine or another
// installation, which the lock file cannot show: Firebird's monitoring table lists every
// attachment with the program that made it. Best effort: a user without the right to see
// other users' attachments sees only its own, and a client that does not send its program's
// name is not recognised. The holder's description, or nothing.
std::optional<std::string> otherImportAttached(platform::FirebirdDatabase& database);

}  // namespace rostermill
