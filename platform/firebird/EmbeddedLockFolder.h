#pragma once
// The embedded engine keeps its lock files in one folder per machine (Debian: /tmp/firebird,
// owned by the firebird user, mode 0770). A user outside the firebird group cannot open a
// local database file there at all ("operating system directive access failed"). When that
// folder exists and this user may not use it, and FIREBIRD_LOCK is not set, the engine is
// pointed at a private folder of this user ($XDG_RUNTIME_DIR/firebird, else
// /tmp/firebird-<uid>, made with mode 0700 and checked to be this user's own).
//
// Engines with different lock folders never share a database file: each opens the file
// exclusively, so a second one gets "database is in use" rather than a damaged file.
//
// Call before the first attach of the process; later calls do nothing.
namespace platform {

void useReachableLockFolder();

}  // namespace platform
