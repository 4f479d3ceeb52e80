#include "clockferry/cli/ExportCommand.h"

#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/ExportHost.h"
#include "clockferry/run/ExportRun.h"
#include "clockferry/run/ExportSettings.h"
#include "common/BioStarConnectionString.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunOutcome.h"
#include "platform/IniFile.h"
#include "platform/SystemLog.h"
#include "platform/odbc/OdbcConnection.h"

namespace clockferry {

namespace {

constexpr const char* kProgram = "Clockferry";

// Nobody can open a dialog here: a run without readers has said so in its box, and a TIMED
// countdown is the window's.
class ConsoleExportHost : public common::ConsoleHost<ExportHost> {
public:
    ConsoleExportHost() : ConsoleHost(kProgram) {}
    void runReaderSetup() override {}
    void startCountdown(std::int64_t) override {}
};

}  // namespace

int exportNewClockings(const common::ProgramEnvironment& environment) {
    ConsoleExportHost host;
    ClockferryState state;
    try {
        state.punchLoader = loadPunchLoaderSettingsAtStart(environment.settingsPath, environment.programFolder);
    } catch (const platform::IniWriteError& e) {
        host.showError(e.what());
        logRefusedExport(environment.settingsPath, environment.runMode(), common::RunOutcome::NotWritable);
        return common::kExitFileNotWritable;
    }
    const std::string connectionString = common::readConnectionString(environment.registryRoot);
    if (connectionString.empty()) {
        host.showError(common::missingConnectionStringReason(environment.registryRoot) +
                       "; set it with the window's System setup");
        logRefusedExport(environment.settingsPath, environment.runMode(), common::RunOutcome::BadSettings);
        return common::kExitRefusedSettings;
    }
    platform::OdbcConnection connection(connectionString);
    ExportRun run(environment, state, connection, host);
    const common::RunOutcome outcome = run.run(ExportRequest{});
    return common::exitStatusFor(outcome);
}

}  // namespace clockferry
