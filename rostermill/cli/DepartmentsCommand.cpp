/*
 * Lists BioStar's departments with the chosen ones marked and, when codes are given, stores the
 * new choice first. The codes are parsed, the connection string is read and BioStar is queried
 * before the settings file is written, so a refusal at any of these steps leaves the old choice in
 * place. The listing then reads the choice back from the file, so it shows what is stored and not
 * what was asked for. The public function turns exceptions from these steps into exit statuses.
 */
#include "rostermill/cli/DepartmentsCommand.h"

#include "common/BioStarAnswerTimeout.h"
#include "common/BioStarConnectionString.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "platform/IniFile.h"
#include "platform/Termination.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcError.h"
#include "rostermill/run/BioStarDepartments.h"
#include "rostermill/run/DepartmentListing.h"
#include "rostermill/run/ImportSettings.h"

#include <cstdio>
#include <memory>

namespace rostermill {

namespace {

// Puts ", " in front of a code once there is text before it: "3" and "7" give "3, 7", and no codes
// give an empty text.
std::string joined(const std::vector<std::string>& codes) {
    std::string text;
    for (const std::string& code : codes) text += (text.empty() ? "" : ", ") + code;
    return text;
}

int departmentsOrStatus(const common::ProgramEnvironment& environment, const std::optional<std::string>& codes,
                        common::RunHost& host) {
    DepartmentCodes requested;
    if (codes) {
        requested = parseDepartmentCodes(*codes);
        if (!requested.valid) {
            host.showError("\"" + requested.refused + "\" is not a department code (a decimal number; \"" +
                           kNoDepartments + "\" for no department). Nothing was stored.");
            return common::kExitRefusedSettings;
        }
    }
    const std::string connectionString = common::readConnectionString(environment.registryRoot);
    if (connectionString.empty()) {
        host.showError(common::missingConnectionStringReason(environment.registryRoot) +
                       "; set it with `clockferry set-connection` or the window's Database setup");
        return common::kExitRefusedSettings;
    }
    platform::OdbcConnection bioStar(connectionString);
    bioStar.setNoAnswerLimit(common::readAnswerTimeout(platform::IniFile(environment.settingsPath)),
                             common::answerTimeoutSettingText(environment.settingsPath));
    auto available = std::make_unique<DepartmentTable>();
    const std::size_t count = readBioStarDepartments(bioStar, *available);
    bioStar.close();
    // Covers just the records that were filled in, not the whole table. The span points into the
    // table, so the table has to live until the last use of it below.
    const std::span<const DepartmentRecord> inBioStar(available->data(), count);

    if (codes) {
        std::vector<std::string> missing;
        const std::string list = chosenDepartmentList(requested.codes, inBioStar, missing);
        // One unknown code refuses the whole list: with "3,99" and no department 99 in BioStar,
        // department 3 is not stored either.
        if (!missing.empty()) {
            host.showError("BioStar has no department " + joined(missing) + ". Nothing was stored.");
            return common::kExitRefusedSettings;
        }
        writeDepartmentList(environment.settingsPath, list);
    }
    std::fputs(formatDepartmentLines(departmentLines(inBioStar, readDepartmentList(environment.settingsPath))).c_str(),
               stdout);
    return common::kExitCompleted;
}

}  // namespace

int showOrSetDepartments(const common::ProgramEnvironment& environment, const std::optional<std::string>& codes) {
    common::ConsoleHost<common::RunHost> host("Rostermill");
    // Handlers are tried in order, so std::exception has to stay last; placed earlier it would
    // take the exceptions derived from it and their own exit statuses would be lost.
    try {
        return departmentsOrStatus(environment, codes, host);
    } catch (const platform::Interrupted&) {
        return common::exitStatusForSignal(platform::terminationSignal());
    } catch (const platform::OdbcError& e) {
        host.showError(e.what());
        return common::kExitBioStarFailed;
    } catch (const platform::IniWriteError& e) {
        host.showError(e.what());
        return common::kExitFileNotWritable;
    } catch (const std::exception& e) {
        host.showError(e.what());
        return common::kExitFailed;
    }
}

}  // namespace rostermill
