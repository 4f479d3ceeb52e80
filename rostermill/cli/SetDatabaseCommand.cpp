/*
 * Builds a new attendance database location from the request and the stored settings, attaches to
 * it once unless told not to, and stores it. The steps go from cheap to costly: server and path
 * are checked first, then the password is obtained, then the attach is tried, and the save comes
 * last. Each refusal before the save returns with the store unwritten. The stored settings are
 * loaded before the location is built because they fill in the server and the password that the
 * request leaves out.
 */
#include "rostermill/cli/SetDatabaseCommand.h"

#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/PasswordScrambler.h"
#include "common/RunHost.h"
#include "common/SecretLine.h"
#include "platform/Registry.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "rostermill/run/AttendanceConnection.h"
#include "rostermill/run/AttendanceDatabaseChange.h"

#include <cstdio>

namespace rostermill {

namespace {

constexpr const char* kNotStored = " Nothing was stored.";

// The password is shown as eight asterisks whatever it is, so neither its text nor its length
// reaches the output.
std::string describe(const AttendanceLocation& location) {
    return std::string("protocol ") + common::protocolName(location.protocol) + ", server " + location.server +
           ", path " + location.path + location.name + ", user " + location.user + ", password ********";
}

}  // namespace

int setDatabase(const common::ProgramEnvironment& environment, const DatabaseRequest& request, std::istream& input) {
    common::ConsoleHost<common::RunHost> host("Rostermill");
    // Local is exempt because its connection text is made of path and name alone. For the other
    // protocols a server that is absent and one that is empty are refused alike; the stored server
    // is not used in its place.
    if (request.protocol != common::Protocol::Local && (!request.server || request.server->empty())) {
        host.showError(std::string("--server is required for ") + common::protocolName(request.protocol) + "." +
                       kNotStored);
        return common::kExitRefusedSettings;
    }
    const std::optional<DatabaseFile> file = splitDatabasePath(request.path);
    if (!file) {
        host.showError("\"" + request.path + "\" is not a database file's full path (a folder, then the file's name)." +
                       kNotStored);
        return common::kExitRefusedSettings;
    }
    // Read as it stands; a registry key that is missing is made only by the save below.
    common::ConnectionSettingsStore store(common::StoreConfiguration::Rostermill, environment.stateFolder(),
                                          environment.registryRoot, host);
    store.load(common::ConnectionSettingsStore::MissingKey::LeaveAlone);

    AttendanceLocation location;
    location.protocol = request.protocol;
    // The stored server is the fallback for Local only, as the other protocols were refused above
    // without one. It keeps the name in the settings although a Local attach does not use it.
    location.server = request.server.value_or(store.databaseServer);
    location.path = file->folder;
    location.name = file->name;
    location.user = request.user;
    if (request.keepPassword) {
        // The store holds the password scrambled, while the attach below needs it as plain text.
        location.password = platform::Secret(common::unscramblePassword(store.password));
    } else if (std::optional<platform::Secret> password = common::readSecretLine(input)) {
        location.password = std::move(*password);
    } else {
        host.showError(
            "No password on standard input: give it as one line, e.g. `rostermill set-database ... < file`, or "
            "keep the stored one with --keep-password." +
            std::string(kNotStored));
        return common::kExitRefusedSettings;
    }

    if (request.test) {
        platform::FirebirdDatabase database;
        // connectDatabase has already shown Firebird's own reason; the second message adds that
        // the settings were not stored. The location's unconfiguredIn is empty here, so the reason
        // does not speak of defaults.
        if (!connectDatabase(database, location, host)) {
            host.showError(std::string("The attendance database settings were not stored: \"") + location.service() +
                           "\" does not open.");
            return common::kExitAttendanceFailed;
        }
        database.close();
    }

    // From here on the store object holds the new values, but they last only if save() succeeds.
    putLocation(store, location);
    try {
        // The store's own box says why a connection file could not be written.
        if (!store.save()) {
            // An empty keyFailure() ends the message after "not stored"; otherwise ": " and its
            // text follow.
            const std::string why = store.keyFailure().empty() ? "" : ": " + store.keyFailure();
            host.showError("The attendance database settings were not stored" + why);
            return common::kExitFileNotWritable;
        }
    } catch (const platform::RegistryError& e) {
        host.showError(std::string("The attendance database settings were not stored: ") + e.what());
        return common::kExitFileNotWritable;
    }
    const std::string stored = "Stored the attendance database settings in " + store.storedWhere() +
                               (request.test ? " (tested: it opens)" : " (not tested)") + ": " + describe(location);
    std::puts(stored.c_str());
    return common::kExitCompleted;
}

}  // namespace rostermill
