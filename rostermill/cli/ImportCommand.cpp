#include "rostermill/cli/ImportCommand.h"

#include "common/BioStarConnectionString.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunOutcome.h"
#include "platform/SystemLog.h"
#include "platform/Terminal.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/odbc/OdbcConnection.h"
#include "rostermill/run/ImportHost.h"
#include "rostermill/run/ImportPreview.h"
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
    // Written at once, so that the progress bar on the same terminal is redrawn below it.
    void addMemoLine(const std::string& line) override {
        platform::withStatusLineCleared([&] {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
    }
    void restoreCursor() override {}
    void beep() override {}
    void sleepMilliseconds(int) override {}
};

// The stored BioStar connection string, or empty after an error naming what is missing.
std::string storedConnectionString(const common::ProgramEnvironment& environment, common::MessageSink& messages) {
    std::string connectionString = common::readConnectionString(environment.registryRoot);
    if (connectionString.empty()) {
        messages.showError(common::missingConnectionStringReason(environment.registryRoot) +
                           "; set it with `clockferry set-connection` or the window's Database setup");
    }
    return connectionString;
}

}  // namespace

int importStaff(const common::ProgramEnvironment& environment) {
    ConsoleImportHost host;
    const std::string connectionString = storedConnectionString(environment, host);
    if (connectionString.empty()) {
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

// Nothing that an import writes at its start is written here either, and no run history
// entry is made: the settings file and the program folder stay as they were.
int previewImportStaff(const common::ProgramEnvironment& environment) {
    ConsoleImportHost host;
    const std::string connectionString = storedConnectionString(environment, host);
    if (connectionString.empty()) {
        ImportPreviewReport refused;
        refused.outcome = common::RunOutcome::BadSettings;
        platform::logLine(kProgram, platform::LogLevel::Error, describeImportPreview(refused));
        return common::kExitRefusedSettings;
    }
    platform::OdbcConnection bioStar(connectionString);
    platform::FirebirdDatabase attendance;
    ImportPreview preview(environment, bioStar, attendance, host);
    const common::RunOutcome outcome = preview.run();
    std::fflush(stdout);
    return common::exitStatusFor(outcome);
}

}  // namespace rostermill
