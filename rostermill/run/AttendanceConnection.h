#pragma once
// Where the attendance database is and who attaches to it, as the connection settings store
// holds it (its connection file beside the program, else its registry key). The import run
// reads it afresh at every run, so that changed settings count at the next run, and hands
// the one typed location to its lock and to the attach call: nothing goes round as text.
//
//   rostermill::AttendanceLocation location = rostermill::loadAttendanceLocation(folder, root, messages);
//   if (!rostermill::connectDatabase(database, location, messages)) return;   // box shown
//
// The plain password lives in the location's Secret, which wipes itself, and in the attach
// call's parameter block; it is never shown or written anywhere.
#include "common/ConnectionSettingsStore.h"
#include "common/MessageSink.h"
#include "platform/SecretText.h"

#include <string>

namespace platform {
class FirebirdDatabase;
}

namespace rostermill {

struct AttendanceLocation {
    common::Protocol protocol = common::Protocol::Local;
    std::string server;
    std::string path;  // the folder, ending with its separator
    std::string name;  // the database file's name
    std::string user;
    platform::Secret password;  // plain
    // When the store still holds its creation values, which point at a Windows folder: where
    // a site would configure the database, for the message of a failed attach. Empty once
    // configured.
    std::string unconfiguredIn;

    // Firebird's form of the location, with nothing added: Local the path and the name;
    // TCP/IP "server:" before them; NetBEUI "\\server\" before them (passed on as it is:
    // Firebird on Linux refuses it); any other protocol the empty text, which the attach
    // call refuses with Firebird's own message.
    std::string service() const;
};

// The location of the store of this program folder, the password unscrambled. Problems of
// the store itself are shown by the store ("Could not read from ..."); whatever it then
// holds is used. A missing registry key is made as the store makes it unless missingKey
// leaves it alone (for what only looks).
AttendanceLocation loadAttendanceLocation(
    const std::string& programFolder, const std::string& registryRoot, common::MessageSink& messages,
    common::ConnectionSettingsStore::MissingKey missingKey = common::ConnectionSettingsStore::MissingKey::Create);

// The location a loaded store holds, the password unscrambled.
AttendanceLocation locationOf(const common::ConnectionSettingsStore& store);

// Attaches database to location; an open database is closed first. On failure the single
// box "Error opening database [<Firebird's message>]" is shown (followed, for a location
// nobody configured, by where to configure it), the database is left closed and the result
// is false.
bool connectDatabase(platform::FirebirdDatabase& database, const AttendanceLocation& location,
                     common::MessageSink& messages);

}  // namespace rostermill
