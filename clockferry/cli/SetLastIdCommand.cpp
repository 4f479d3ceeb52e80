/*
 * Turns the argument text into a number, hands it to changeLastId() with the settings path, and
 * maps the outcome to a message and an exit status. Text that is no valid number is refused before
 * the settings file is touched. Failures arrive either as exceptions or as a result value, and
 * only a stored change gets as far as the printed line.
 */
#include "clockferry/cli/SetLastIdCommand.h"

#include "clockferry/run/LastIdChange.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "platform/IniFile.h"

#include <cstdio>
#include <stdexcept>

namespace clockferry {

int setLastId(const common::ProgramEnvironment& environment, const std::string& lastIdText) {
    common::ConsoleHost<common::RunHost> host("Clockferry");
    const std::optional<std::uint32_t> lastId = lastIdArgument(lastIdText);
    if (!lastId) {
        host.showError("\"" + lastIdText +
                       "\" is no Last ID: give a whole number from 0 to 4294967295. Nothing was changed.");
        return common::kExitRefusedSettings;
    }
    LastIdChange change;
    try {
        change = changeLastId(environment.settingsPath, *lastId);
    } catch (const platform::IniWriteError& e) {
        host.showError(std::string(e.what()) + ". Last ID was not changed.");
        return common::kExitFileNotWritable;
    } catch (const std::exception& e) {
        host.showError(std::string(e.what()) + " Last ID was not changed.");
        return common::kExitFailed;
    }
    // The field holder has two meanings here: for Locked it tells who has the lock, for LockFailed
    // it is the reason the lock could not be taken.
    switch (change.result) {
        case LastIdChange::Result::Locked:
            host.showError("Another export is running with the settings file \"" + environment.settingsPath + "\" (" +
                           change.holder + "). Last ID was not changed.");
            return common::kExitLocked;
        case LastIdChange::Result::LockFailed:
            host.showError("Cannot write file \"" + environment.settingsPath + "\": " + change.holder +
                           ". Last ID was not changed.");
            return common::kExitFileNotWritable;
        case LastIdChange::Result::Stored: break;
    }
    std::printf("Last ID %s -> %u (stored in \"%s\")\n", change.before.c_str(), change.after,
                environment.settingsPath.c_str());
    return common::kExitCompleted;
}

}  // namespace clockferry
