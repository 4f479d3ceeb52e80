#pragma once
// The connection text the database library's Firebird backend parses: key=value pairs
// separated by blanks, a value in double quotes when it holds a blank. Its parser has no
// escape, so a value that holds both a blank and a double quote, or starts with a double
// quote, cannot be carried; such a value is refused here with a clear
// message instead of reaching the server cut short. The options block also counts a
// value's length in one byte, so user names and passwords are limited to 255 bytes.
#include <string>

namespace platform {

struct FirebirdLocation {
    std::string service;  // a local file path (embedded engine) or host:path (server)
    std::string user;
    std::string password;          // plain; the embedded engine ignores it
    std::string charset = "NONE";  // NONE passes 8-bit bytes through unchanged
};

// Throws FirebirdError naming the field (never its value) that cannot be carried.
std::string firebirdConnectText(const FirebirdLocation& location);

// True when the location names a file the embedded engine opens here, false for a server's
// "host:path".
bool isLocalLocation(const std::string& service);

// One text per database, whichever way its location is written, to tell whether two
// locations name the same database: a server's "host:path" with the host in lower case (the
// path is the server's own to resolve), anything else a local file's canonical path (links,
// "." and ".." resolved).
std::string normalisedLocation(const std::string& service);

}  // namespace platform
