#pragma once
// Where an attendance database is and who attaches to it.
#include "platform/SecretText.h"

#include <string>

namespace platform {

struct FirebirdLocation {
    std::string service;  // a local file path (embedded engine) or host:path / host/port:path (server)
    std::string user;
    Secret password{};             // the embedded engine ignores it
    std::string charset = "NONE";  // NONE passes 8-bit bytes through unchanged
};

// True when the location names a file the embedded engine opens here, false for a server's
// "host:path".
bool isLocalLocation(const std::string& service);

// One text per database, whichever way its location is written, to tell whether two
// locations name the same database: a server's "host:path" with the host in lower case (the
// path is the server's own to resolve), anything else a local file's canonical path (links,
// "." and ".." resolved).
std::string normalisedLocation(const std::string& service);

}  // namespace platform
