#pragma once
// ConnectDatabase: configures Database2 afresh from the connection settings store and
// opens it, once per import run, so that changed settings count at the next run.
//
//   if (!rostermill::ConnectDatabase(Database2, {programFolder, registryRoot}, host)) return;
//
// Any failure shows the single error box "Error opening database [<Firebird's message>]"
// through messages and leaves Database2 closed. The plain password lives only in a local
// value and in Database2's parameter list; it is never shown or written anywhere.
#include "common/MessageSink.h"
#include "rostermill/run/HourwiseDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rostermill {

struct HourwiseStoreLocation {
    std::string programFolder;  // where "HourwiseRerodidi.con" is looked for; ends with "/"
    std::string registryRoot;   // the folder standing for HKEY_LOCAL_MACHINE
};

// The text after "SERVER NAME=" for a protocol: 0 the path, 1 "server:path",
// 2 "\\server\path", anything else empty. databasePath already ends with its separator.
std::string serverNamePart(std::uint8_t protocol, const std::string& databaseServer, const std::string& databasePath,
                           const std::string& databaseName);

// The five parameter lines, in their order.
std::vector<std::string> hourwiseParams(const std::string& userName, const std::string& plainPassword,
                                        const std::string& serverName);

bool ConnectDatabase(HourwiseDatabase& Database2, const HourwiseStoreLocation& store, common::MessageSink& messages);

// ConnectDatabase in its two halves, for a caller that acts on the location before the
// database is touched (the import run takes its lock there). configureDatabase closes
// Database2 and fills its parameter list from the store; openConfiguredDatabase opens it,
// showing the error box and returning false when that fails.
void configureDatabase(HourwiseDatabase& Database2, const HourwiseStoreLocation& store, common::MessageSink& messages);
bool openConfiguredDatabase(HourwiseDatabase& Database2, common::MessageSink& messages);

}  // namespace rostermill
