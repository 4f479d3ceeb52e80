/*
 * Builds the database's parameter list from the stored connection settings and opens the database
 * with it. ConnectDatabase runs the two halves in order: configureDatabase closes the database and
 * replaces its parameters, then openConfiguredDatabase opens it from those. A failed open ends as
 * a message and false, not as an exception, except when memory runs out.
 */
#include "rostermill/run/HourwiseConnection.h"

#include "common/OpenErrorText.h"
#include "common/PasswordScrambler.h"
#include "common/untRegistryStore.h"
#include "platform/SecretText.h"

#include <exception>
#include <new>

namespace rostermill {

std::string serverNamePart(std::uint8_t protocol, const std::string& databaseServer, const std::string& databasePath,
                           const std::string& databaseName) {
    switch (protocol) {
        case 0: return databasePath + databaseName;
        // With "srv", "/data/" and "time.fdb" this gives "srv:/data/time.fdb".
        case 1: return databaseServer + ":" + databasePath + databaseName;
        case 2: return "\\\\" + databaseServer + "\\" + databasePath + databaseName;
        default: return {};
    }
}

std::vector<std::string> hourwiseParams(const std::string& userName, const std::string& plainPassword,
                                        const std::string& serverName) {
    return {"USER NAME=" + userName, "PASSWORD=" + plainPassword, "SERVER NAME=" + serverName, "SQLQRYMODE=SERVER",
            "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"};
}

bool ConnectDatabase(HourwiseDatabase& Database2, const HourwiseStoreLocation& store, common::MessageSink& messages) {
    configureDatabase(Database2, store, messages);
    return openConfiguredDatabase(Database2, messages);
}

void configureDatabase(HourwiseDatabase& Database2, const HourwiseStoreLocation& store, common::MessageSink& messages) {
    std::string databasePath;
    std::string databaseServer;
    std::uint8_t protocol = 0;
    std::string databaseName;
    std::string userName;
    std::string password;
    {
        // The block ends the life of the settings object once its values are copied, before the
        // database is touched.
        common::TRegistryStore settings(common::StoreConfiguration::Rostermill, store.programFolder, store.registryRoot,
                                        messages);
        settings.LoadSettings();
        databasePath = settings.DatabasePath;
        databaseServer = settings.DatabaseServer;
        protocol = settings.Protocol;
        databaseName = settings.DatabaseName;
        userName = settings.UserName;
        password = common::UnscramblePassword(settings.Password);
    }
    Database2.Close();
    // Open reads these lines, so the new settings take effect there and not before.
    Database2.Params =
        hourwiseParams(userName, password, serverNamePart(protocol, databaseServer, databasePath, databaseName));
    // From here on the plain password lives in the parameter list alone.
    platform::wipeSecret(password);
}

bool openConfiguredDatabase(HourwiseDatabase& Database2, common::MessageSink& messages) {
    try {
        Database2.Open();
        return true;
    } catch (const std::bad_alloc&) {
        // Running out of memory is no database error, so it goes on to the caller instead of into
        // the error box.
        throw;
    } catch (const std::exception& e) {
        // Comes before the message, so that the database is already closed while the box is
        // showing.
        Database2.Close();
        messages.showError(common::openErrorText(e.what()));
        return false;
    }
}

}  // namespace rostermill
