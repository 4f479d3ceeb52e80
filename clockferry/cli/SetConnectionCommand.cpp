#include "clockferry/cli/SetConnectionCommand.h"

#include "common/BioStarConnectionString.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "platform/Registry.h"
#include "platform/SecretText.h"
#include "platform/SystemLog.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/ConnectionTest.h"

#include <cstdio>
#include <string>

namespace clockferry {

namespace {

constexpr const char* kProgram = "Clockferry";

// The first line of the input without its line break; nothing when there is none.
std::optional<platform::Secret> readOneLine(std::istream& input) {
    std::string line;
    if (!std::getline(input, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return std::nullopt;
    return platform::Secret(std::move(line));
}

std::string testFailureText(const platform::ConnectionTestResult& result) {
    std::string text = "The BioStar connection string was not stored: it does not open";
    if (!result.target.empty()) text += " " + result.target;
    if (result.missingFile) return text + " (the file is not there)";
    return text + ": " + result.message;
}

}  // namespace

int setConnection(const common::ProgramEnvironment& environment, std::istream& input, bool test) {
    common::ConsoleHost<common::RunHost> host(kProgram);
    const std::optional<platform::Secret> connectionString = readOneLine(input);
    if (!connectionString) {
        host.showError(
            "No connection string on standard input: give it as one line, e.g. "
            "`clockferry set-connection < file`. Nothing was stored.");
        return common::kExitRefusedSettings;
    }
    if (test) {
        const platform::ConnectionTestResult result = platform::testConnection(connectionString->reveal());
        if (!result.succeeded) {
            host.showError(testFailureText(result));
            return common::kExitBioStarFailed;
        }
    }
    std::string whyNot;
    try {
        if (!common::writeConnectionString(environment.registryRoot, connectionString->reveal(), whyNot)) {
            host.showError("The BioStar connection string was not stored: " + whyNot);
            return common::kExitFileNotWritable;
        }
    } catch (const platform::RegistryError& e) {
        host.showError(std::string("The BioStar connection string was not stored: ") + e.what());
        return common::kExitFileNotWritable;
    }
    const std::string keyFile =
        common::connectionStringKeyFile(environment.registryRoot).value_or(environment.registryRoot);
    const std::string stored = "Stored the BioStar connection string sealed in \"" + keyFile + "\"" +
                               (test ? " (tested: it opens)" : " (not tested)") + ": " +
                               platform::maskConnectionStringPasswords(connectionString->reveal());
    std::puts(stored.c_str());
    return common::kExitCompleted;
}

}  // namespace clockferry
