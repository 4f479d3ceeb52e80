#pragma once
// The connection settings of the attendance database: a connection file beside the
// program when it exists, otherwise a registry key. Two configurations, one per program.
//
//   common::ConnectionSettingsStore store(common::StoreConfiguration::Rostermill, folder, root, messages);
//   store.load();
//   ... store.databasePath, store.userName, store.password (scrambled) ...
//   store.save();   // Clockferry's system setup only
#include "common/MessageSink.h"

#include <cstdint>
#include <string>

namespace common {

enum class StoreConfiguration { Rostermill, Clockferry };

// How the attendance database is reached. Stored as a 32-bit number and held in 8 bits, so a
// hand-edited store may hold any byte; only these three name a way to reach it.
enum class Protocol : std::uint8_t { Local = 0, TcpIp = 1, NetBeui = 2 };

inline constexpr const char* ProtocolNames[] = {"Local", "TCPIP", "NetBeui"};

// "Local", "TCPIP" or "NetBeui"; nullptr for any other value.
inline const char* protocolName(Protocol protocol) {
    const auto code = static_cast<std::uint8_t>(protocol);
    return code < 3 ? ProtocolNames[code] : nullptr;
}

// The protocol a stored number stands for: its low 8 bits.
inline Protocol protocolFromStored(std::int64_t stored) { return static_cast<Protocol>(stored & 0xff); }

class ConnectionSettingsStore {
public:
    // programFolder ends with its separator; registryRoot is the HKEY_LOCAL_MACHINE folder.
    ConnectionSettingsStore(StoreConfiguration configuration, std::string programFolder, std::string registryRoot,
                            MessageSink& messages);

    // What load() does about a registry key that is missing: a run makes it from the creation
    // values, as the attendance product's own programs do; a listing leaves it missing.
    enum class MissingKey { Create, LeaveAlone };

    // Fills every field of the configuration from the connection file or the registry; a
    // registry key that is missing is made from the creation values unless told otherwise
    // (the fields then keep those values). Always true.
    bool load(MissingKey missingKey = MissingKey::Create);
    // Writes every field of the configuration. True when they were written. False when the
    // connection file could not be written (the store's own box has said so: "Could not
    // update " and the file, then the reason) or the registry key could not be opened or
    // created (said nowhere, as on Windows; keyFailure() tells why for a caller that must).
    bool save();
    // Why the last save could not open or create the registry key; empty otherwise.
    const std::string& keyFailure() const { return keyFailure_; }

    std::string connectionFilePath() const;
    // Whether the connection file exists, so that the store works on it rather than on the
    // registry key.
    bool usesConnectionFile() const;
    // The registry key of this configuration, under HKEY_LOCAL_MACHINE.
    const char* registryKeyPath() const;
    // Whether load() will read the fields from somewhere (the connection file, or a registry
    // key this user may open) rather than make the key from the creation values. Creates
    // nothing.
    bool isStored() const;
    // Where the fields come from, for a message: the connection file, or the registry key
    // and the folder standing for HKEY_LOCAL_MACHINE.
    std::string storedWhere() const;

    // The fields a listing names the source of.
    enum class Field { DatabasePath, DatabaseName, DatabaseServer, Protocol, UserName, Password };
    struct FieldSource {
        bool stored = false;  // false: the field took its creation value
        std::string
            text;  // "\"<file>\" [Connection] UserName", "default; no HKEY_LOCAL_MACHINE\... value \"UserName\""
    };
    // Where load() takes the field from. Creates nothing.
    FieldSource sourceOf(Field field) const;

    // True while the database folder is still the one the store was created with (a
    // Windows folder that no site sets up on purpose): nobody has configured the database.
    bool holdsCreationFolder() const;

    std::string databasePath;
    std::string databaseServer;
    std::string databaseDriver;
    std::string databaseName;
    std::string userName;
    std::string password;  // scrambled
    std::string auditDatabasePath;
    std::string auditDatabaseServer;
    std::string auditDatabaseDriver;
    std::string auditDatabaseName;
    Protocol protocol = Protocol::Local;
    Protocol auditProtocol = Protocol::Local;

private:
    StoreConfiguration configuration_;
    std::string programFolder_;
    std::string registryRoot_;
    MessageSink& messages_;
    std::string keyFailure_;
};

}  // namespace common
