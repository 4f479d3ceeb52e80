#pragma once
// Writes Rostermill's connection file (HourwiseRerodidi.con) in a program folder through
// the store itself, with the password scrambled as the programs keep it.
#include "common/MessageSink.h"
#include "common/PasswordScrambler.h"
#include "common/untRegistryStore.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace testing_support {

struct HourwiseStoreValues {
    std::uint8_t protocol = 0;
    std::string server = "localhost";
    std::string path;  // folder with its trailing "/"
    std::string name = "HW.FDB";
    std::string user = "SYSDBA";
    std::string password;  // plain
};

class SilentSink : public common::MessageSink {
public:
    void showError(const std::string&) override {}
};

inline void writeHourwiseStore(const std::string& programFolder, const std::string& registryRoot,
                               const HourwiseStoreValues& values) {
    SilentSink sink;
    common::TRegistryStore store(common::StoreConfiguration::Rostermill, programFolder, registryRoot, sink);
    // The store works on the file once it exists.
    std::ofstream(store.connectionFilePath(), std::ios::binary | std::ios::trunc) << "[Connection]\n";
    store.DatabasePath = values.path;
    store.DatabaseServer = values.server;
    store.DatabaseName = values.name;
    store.UserName = values.user;
    store.Password = common::ScramblePassword(values.password);
    store.Protocol = values.protocol;
    store.SaveSettings();
}

}  // namespace testing_support
