/*
 * Takes a connection string from a stream, optionally tries it, and stores it under the registry
 * root from the environment. The steps run in a fixed order: read, test, write, report. Each
 * failure shows its message through the console host and returns its own exit status before the
 * next step begins, so a string that fails the test never reaches the write. The secret stays
 * wrapped and is revealed only where a call needs its text.
 */
#include "clockferry/cli/SetConnectionCommand.h"

#include "common/BioStarConnectionString.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "common/SecretLine.h"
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

// With target "T" and message "M" the text ends "does not open T: M". An empty target is left out
// together with its blank, and a missing file replaces the message altogether.
std::string testFailureText(const platform::ConnectionTestResult& result) {
    std::string text = "The BioStar connection string was not stored: it does not open";
    if (!result.target.empty()) text += " " + result.target;
    if (result.missingFile) return text + " (the file is not there)";
    return text + ": " + result.message;
}

}  // namespace

int setConnection(const common::ProgramEnvironment& environment, std::istream& input, bool test) {
    common::ConsoleHost<common::RunHost> host(kProgram);
    const std::optional<platform::Secret> connectionString = common::readSecretLine(input);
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
    // The write can fail in two ways, by returning false with the reason in whyNot or by throwing
    // RegistryError. Both end in the same status. Other exceptions go on to the caller.
    try {
        if (!common::writeConnectionString(environment.registryRoot, connectionString->reveal(), whyNot)) {
            host.showError("The BioStar connection string was not stored: " + whyNot);
            return common::kExitFileNotWritable;
        }
    } catch (const platform::RegistryError& e) {
        host.showError(std::string("The BioStar connection string was not stored: ") + e.what());
        return common::kExitFileNotWritable;
    }
    // Falls back to the registry root itself when no key file is reported, so the message names a
    // place either way.
    const std::string keyFile =
        common::connectionStringKeyFile(environment.registryRoot).value_or(environment.registryRoot);
    // This text goes to standard output, so the passwords are masked before the string is joined
    // to it.
    const std::string stored = "Stored the BioStar connection string sealed in \"" + keyFile + "\"" +
                               (test ? " (tested: it opens)" : " (not tested)") + ": " +
                               platform::maskConnectionStringPasswords(connectionString->reveal());
    std::puts(stored.c_str());
    return common::kExitCompleted;
}

}  // namespace clockferry
