#pragma once
// One import at a time per attendance database. Two runs writing to the same database at
// once would each find the other's rows "there already"; with the embedded engine the second
// cannot even attach and says so in Firebird's terms. The run takes this lock before it
// touches the database, so a second Rostermill is told plainly who holds it.
//
// The lock file sits in the system's temporary folder under a name made from the database's
// location, so that every way of writing one location (a link, "..", the host in capitals)
// names one lock:
//   platform::FileLock lock = takeImportLock(location);
//   if (!lock.held()) host.showError(importLockRefusal(location, lock));
#include "platform/FileLock.h"
#include "rostermill/run/AttendanceConnection.h"

#include <string>

namespace rostermill {

// The lock file for the attendance database at location.
std::string importLockPath(const AttendanceLocation& location);

// Tries once, without waiting.
platform::FileLock takeImportLock(const AttendanceLocation& location);

// The error box's text for a lock that was not taken: who holds it, or why it could not be
// taken at all.
std::string importLockRefusal(const AttendanceLocation& location, const platform::FileLock& lock);

}  // namespace rostermill
