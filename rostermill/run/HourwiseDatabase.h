#pragma once
// The main window's attendance database component, Database2: the settings a BDE database
// carried, a parameter list of "NAME=value" lines, and a Firebird connection opened from
// the lines "USER NAME", "PASSWORD" and "SERVER NAME". The server name is Firebird's own
// location form: a local path (embedded engine), "host:path" (a server over TCP/IP) or
// "\\host\path" (passed on as it is; Firebird on Linux refuses it).
//
// The two pass-through lines a BDE list carries, "SQLQRYMODE=SERVER" and
// "SQLPASSTHRU MODE=SHARED AUTOCOMMIT", need nothing from the client: Firebird always runs
// statements on the server, and callers here bracket every change in its own transaction.
// The component's other settings (exclusive off, handles shared, connection kept, no login
// prompt, not read only, the driver "INTRBASE") are what a Firebird connection is anyway:
// it never prompts, writes, and is shared by nothing else, so nothing here holds them.
#include "platform/firebird/FirebirdDatabase.h"

#include <string>
#include <vector>

namespace rostermill {

class HourwiseDatabase {
public:
    bool Connected() const { return database_.isOpen(); }

    std::vector<std::string> Params;

    // The value of the first parameter line named name (text before the first "="), or
    // empty when the list has none.
    std::string paramValue(const std::string& name) const;

    // Opens the database the parameter list names; throws platform::FirebirdError with
    // Firebird's own message. An open connection is closed first.
    void Open();
    void Close() noexcept { database_.close(); }

    void StartTransaction() { database_.startTransaction(); }
    void Commit() { database_.commit(); }
    void Rollback() { database_.rollback(); }
    bool isAlive() const noexcept { return database_.isAlive(); }

    // The connection, for the statements prepared on it.
    platform::FirebirdDatabase& connection() { return database_; }

private:
    platform::FirebirdDatabase database_;
};

}  // namespace rostermill
