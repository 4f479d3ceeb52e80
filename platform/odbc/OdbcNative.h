#pragma once
// The inside of an open OdbcConnection, shared with OdbcQuery. Internal to platform/odbc.
#include "platform/PeerCallWatch.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcHandle.h"

#include <memory>

namespace platform {

struct OdbcConnection::Native {
    Native() = default;
    ~Native();
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    // Freed in reverse order: the connection before its environment.
    OdbcHandle environment;
    OdbcHandle connection;
    bool connected = false;
    // The SQLite3 driver reads a statement with "?" markers whole into memory; its whole-number
    // values go into the statement's text instead (see SqliteDriver.h).
    bool valuesInText = false;
    // Cuts short a statement or fetch that must not go on (see PeerCallWatch.h); its thread
    // is let go before the handles.
    std::unique_ptr<PeerCallWatch> watch;
};

}  // namespace platform
