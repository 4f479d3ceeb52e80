#include "clockferry/cli/ExportCommand.h"

#include "clockferry/run/ClockferryState.h"
#include "clockferry/run/ExportHost.h"
#include "clockferry/run/ExportPreview.h"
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

// The stored BioStar connection string, or empty after an error naming what is missing.
std::string storedConnectionString(const common::ProgramEnvironment& environment, common::MessageSink& messages) {
    std::string connectionString = common::readConnectionString(environment.registryRoot);
    if (connectionString.empty()) {
        messages.showError(common::missingConnectionStringReason(environment.registryRoot) +
                           "; set it with `clockferry set-connection` or the window's System setup");
    }
    return connectionString;
}

}  // namespace

int exportClockings(const common::ProgramEnvironment& environment, const ExportRequest& request) {
    ConsoleExportHost host;
    ClockferryState state;
    try {
        state.punchLoader = loadPunchLoaderSettingsAtStart(environment.settingsPath, environment.programFolder);
    } catch (const platform::IniWriteError& e) {
        host.showError(e.what());
        logRefusedExport(environment.settingsPath, environment.runMode(), common::RunOutcome::NotWritable);
        return common::kExitFileNotWritable;
    }
    const std::string connectionString = storedConnectionString(environment, host);
    if (connectionString.empty()) {
        logRefusedExport(environment.settingsPath, environment.runMode(), common::RunOutcome::BadSettings);
        return common::kExitRefusedSettings;
    }
    platform::OdbcConnection connection(connectionString);
    ExportRun run(environment, state, connection, host);
    const common::RunOutcome outcome = run.run(request);
    return common::exitStatusFor(outcome);
}

// Nothing that a run writes at its start is written here either (the Punch Loader keys
// included): the settings file stays as it was.
int previewExportClockings(const common::ProgramEnvironment& environment, const ExportRequest& request) {
    ConsoleExportHost host;
    const std::string connectionString = storedConnectionString(environment, host);
    if (connectionString.empty()) {
        ExportPreviewReport refused;
        refused.kind = request.kind;
        refused.outcome = common::RunOutcome::BadSettings;
        platform::logLine(kProgram, platform::LogLevel::Error, describeExportPreview(refused));
        return common::kExitRefusedSettings;
    }
    platform::OdbcConnection connection(connectionString);
    ExportPreview preview(environment, connection, host);
    return common::exitStatusFor(preview.run(request));
}

}  // namespace clockferry
