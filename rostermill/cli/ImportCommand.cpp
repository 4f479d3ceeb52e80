#include "rostermill/cli/ImportCommand.h"

#include "common/BioStarConnectionString.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunOutcome.h"
#include "platform/SystemLog.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/odbc/OdbcConnection.h"
#include "rostermill/run/ImportHost.h"
#include "rostermill/run/ImportRun.h"
#include "rostermill/run/RostermillState.h"

#include <cstdio>

namespace rostermill {

namespace {

constexpr const char* kProgram = "Rostermill";

// The log a window shows goes to standard output; the beep and the pause are a window's,
// for someone who watches it.
class ConsoleImportHost : public common::ConsoleHost<ImportHost> {
public:
    ConsoleImportHost() : ConsoleHost(kProgram) {}
    void addMemoLine(const std::string& line) override { std::printf("%s\n", line.c_str()); }
    void restoreCursor() override {}
    void beep() override {}
    void sleepMilliseconds(int) override {}
};

}  // namespace

int importStaff(const common::ProgramEnvironment& environment) {
    ConsoleImportHost host;
    const std::string connectionString = common::readConnectionString(environment.registryRoot);
    if (connectionString.empty()) {
        host.showError(common::missingConnectionStringReason(environment.registryRoot) +
                       "; set it with the window's Database setup or `clockferry set-connection`");
        logRefusedImport(environment.settingsPath, common::RunOutcome::BadSettings);
        return common::kExitRefusedSettings;
    }
    platform::OdbcConnection bioStar(connectionString);
    platform::FirebirdDatabase attendance;
    RostermillState state;
    ImportRun run(environment, localToday, state, bioStar, attendance, host);
    const common::RunOutcome outcome = run.run();
    std::fflush(stdout);
    return common::exitStatusFor(outcome);
}

}  // namespace rostermill
