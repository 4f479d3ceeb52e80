/*
 * Checks BioStar in three dependent steps, the stored string, the opening and the statement, and
 * reports them in that order. A step that fails marks the later ones as skipped and returns, so
 * the report gets an entry for each step either way.
 */
#include "common/BioStarCheck.h"

#include "common/BioStarAnswerTimeout.h"
#include "common/BioStarConnectionString.h"
#include "common/ExitStatus.h"
#include "common/OpenErrorText.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"

namespace common {

void checkBioStar(const BioStarCheck& check, CheckReport& report) {
    const std::string connectionString = readConnectionString(check.registryRoot);
    if (connectionString.empty()) {
        report.failed("BioStar connection string",
                      missingConnectionStringReason(check.registryRoot) +
                          "; set it with `clockferry set-connection` or the window's " + check.windowSetup,
                      kExitRefusedSettings);
        report.skipped("BioStar", "no connection string");
        report.skipped("BioStar statement", "no connection string");
        return;
    }
    report.ok("BioStar connection string", platform::maskConnectionStringPasswords(connectionString));
    platform::OdbcConnection connection(connectionString);
    // Set before open(), so that the limit is in place for the opening too; the text passed along
    // names the setting that controls it.
    connection.setNoAnswerLimit(check.answerTimeout, answerTimeoutSettingText(check.settingsPath));
    try {
        connection.open();
    } catch (const platform::OdbcError& e) {
        report.failed("BioStar", openErrorText(e.what()) + "; " + check.whatToCorrect, kExitBioStarFailed);
        report.skipped("BioStar statement", "BioStar does not open");
        return;
    }
    report.ok("BioStar", "opens");
    // Calling an empty std::function would throw std::bad_function_call, which the OdbcError
    // handler below does not catch.
    if (!check.prepare) {
        report.skipped("BioStar statement", "the settings it is made of are refused above");
        return;
    }
    try {
        // Only an OdbcError is reported as a refusal by BioStar; an exception of another type
        // leaves this function.
        check.prepare(connection);
    } catch (const platform::OdbcError& e) {
        report.failed("BioStar statement",
                      std::string(e.what()) + "; the BioStar database lacks a table or column " + check.readsWhat +
                          ": check that the connection string names the BioStar database",
                      kExitBioStarFailed);
        return;
    }
    report.ok("BioStar statement", check.statementName + " is prepared (not run)");
}

}  // namespace common
