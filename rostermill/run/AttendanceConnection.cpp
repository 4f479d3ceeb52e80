/*
 * Turns the stored connection settings into an AttendanceLocation and attaches to the database it
 * names. The location is copied out of the store with its password unscrambled, and service()
 * joins its parts into the text Firebird connects with. A note of unconfigured settings travels
 * along in unconfiguredIn, so that a failed attach can say that the defaults were tried. A
 * Firebird error on opening becomes a message and a false result.
 */
#include "rostermill/run/AttendanceConnection.h"

#include "common/OpenErrorText.h"
#include "common/PasswordScrambler.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdLocation.h"

namespace rostermill {

// Path and name are joined without a separator, so the path has to end with its own. With server
// "srv", path "C:\Data\" and name "TIME.FDB", Local gives C:\Data\TIME.FDB, TCP/IP gives
// srv:C:\Data\TIME.FDB and NetBeui gives \\srv\C:\Data\TIME.FDB.
std::string AttendanceLocation::service() const {
    switch (protocol) {
        case common::Protocol::Local: return path + name;
        case common::Protocol::TcpIp: return server + ":" + path + name;
        case common::Protocol::NetBeui: return "\\\\" + server + "\\" + path + name;
    }
    // Reached only by a protocol value outside the three cases.
    return {};
}

AttendanceLocation loadAttendanceLocation(const std::string& programFolder, const std::string& registryRoot,
                                          common::MessageSink& messages,
                                          common::ConnectionSettingsStore::MissingKey missingKey) {
    common::ConnectionSettingsStore store(common::StoreConfiguration::Rostermill, programFolder, registryRoot,
                                          messages);
    store.load(missingKey);
    return locationOf(store);
}

AttendanceLocation locationOf(const common::ConnectionSettingsStore& store) {
    AttendanceLocation location;
    location.protocol = store.protocol;
    location.server = store.databaseServer;
    location.path = store.databasePath;
    location.name = store.databaseName;
    location.user = store.userName;
    location.password = platform::Secret(common::unscramblePassword(store.password));
    // Stays empty for settings somebody has chosen; callers test for that to tell a configured
    // location from the defaults.
    if (store.holdsCreationFolder()) location.unconfiguredIn = store.storedWhere();
    return location;
}

bool connectDatabase(platform::FirebirdDatabase& database, const AttendanceLocation& location,
                     common::MessageSink& messages) {
    // Lets a caller pass an object that is still open from an earlier attach.
    database.close();
    platform::FirebirdLocation attach;
    attach.service = location.service();
    attach.user = location.user;
    attach.password = location.password;
    try {
        database.open(attach);
    } catch (const platform::FirebirdError& e) {
        // Leaves the object closed after a failed open, so the caller need not clean up when the
        // result is false.
        database.close();
        std::string text = common::openErrorText(e.what());
        // Firebird names only what it tried ("host \"C\""): say that nobody chose it.
        if (!location.unconfiguredIn.empty()) {
            text += ": no attendance database is configured in " + location.unconfiguredIn +
                    "; the defaults point at \"" + location.service() + "\"";
        }
        messages.showError(text);
        return false;
    }
    return true;
}

}  // namespace rostermill
