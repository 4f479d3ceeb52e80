#pragma once
// The connection settings of the attendance database: a connection file beside the
// program when it exists, otherwise a registry key. Two configurations, one per program.
#include <cstdint>
#include <string>

#include "common/MessageSink.h"

namespace common {

enum class StoreConfiguration { Rostermill, Clockferry };

inline constexpr const char* ProtocolNames[] = {"Local", "TCPIP", "NetBeui"};

class TRegistryStore {
public:
    // programFolder ends with its separator; registryRoot is the HKEY_LOCAL_MACHINE folder.
    TRegistryStore(StoreConfiguration configuration, std::string programFolder, std::string registryRoot,
                   MessageSink& messages);

    bool LoadSettings();
    // Writes every field of the configuration. True when they were written. False when the
    // connection file could not be written (the store's own box has said so: "Could not
    // update " and the file, then the reason) or the registry key could not be opened or
    // created (said nowhere, as on Windows; keyFailure() tells why for a caller that must).
    bool SaveSettings();
    // Why the last SaveSettings could not open or create the registry key; empty otherwise.
    const std::string& keyFailure() const { return keyFailure_; }

    std::string connectionFilePath() const;

    std::string DatabasePath;
    std::string DatabaseServer;
    std::string DatabaseDriver;
    std::string DatabaseName;
    std::string UserName;
    std::string Password;  // scrambled
    std::string AuditDatabasePath;
    std::string AuditDatabaseServer;
    std::string AuditDatabaseDriver;
    std::string AuditDatabaseName;
    std::uint8_t Protocol = 0;
    std::uint8_t AuditProtocol = 0;

private:
    StoreConfiguration configuration_;
    std::string programFolder_;
    std::string registryRoot_;
    MessageSink& messages_;
    std::string keyFailure_;
};

}  // namespace common
