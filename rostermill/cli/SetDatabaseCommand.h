#pragma once
// `rostermill set-database`: where the attendance database is and who attaches to it, stored
// where the window and `rostermill import` read it (the connection file beside the program
// when it exists, else the registry key), the password read from standard input (never from
// the command line) and stored scrambled. The new location is attached once first unless
// asked not to, so that a mistyped one is never stored.
#include "common/ConnectionSettingsStore.h"
#include "common/ProgramEnvironment.h"

#include <istream>
#include <optional>
#include <string>

namespace rostermill {

struct DatabaseRequest {
    common::Protocol protocol = common::Protocol::Local;
    std::optional<std::string> server;  // kept as stored when not given
    std::string path;                   // the database file as its server sees it
    std::string user;
    bool keepPassword = false;  // the stored password, standard input unread
    bool test = true;
};

// The exit status: 0 stored, 2 refused (a missing server, a path without folder or file, no
// password), 4 the location does not attach, 5 the store cannot be written.
int setDatabase(const common::ProgramEnvironment& environment, const DatabaseRequest& request, std::istream& input);

}  // namespace rostermill
