/*
 * Shows, stores or forgets the list of event codes in the settings file. Changes go through the
 * export lock while a plain show reads without it, and both end by printing the line formatted
 * from the file. Failures become a message and an exit status here, so none leaves as a standard
 * exception.
 */
#include "clockferry/cli/EventCodesCommand.h"

#include "clockferry/cli/LockedChangeRefusal.h"
#include "clockferry/run/EventCodesChange.h"
#include "clockferry/run/ExportLockedChange.h"
#include "clockferry/run/ExportSettings.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "platform/IniFile.h"

#include <cstdio>
#include <stdexcept>

namespace clockferry {

namespace {

constexpr const char* kUnchanged = " The event codes were not changed.";

int changeEventCodes(common::MessageSink& host, const std::string& path, const std::optional<std::string>& codes) {
    EventCodesArgument argument;
    if (codes) {
        // Parsed before the lock is requested, so a refused list touches neither the lock nor the
        // file.
        argument = eventCodesArgument(*codes);
        if (!argument.refusal.empty()) {
            host.showError(argument.refusal + kUnchanged);
            return common::kExitRefusedSettings;
        }
    }
    const ExportLockedChange change = changeUnderExportLock(path, [&] {
        // No codes here means the default was asked for, because a plain show never gets this far.
        // When both are given, the codes win and toDefault has no effect.
        if (codes)
            writeEventCodes(path, argument.codes);
        else
            forgetEventCodes(path);
    });
    if (change.result != ExportLockedChange::Result::Done) return refuseLockedChange(host, path, change, kUnchanged);
    std::fputs(formatEventCodesLine(path).c_str(), stdout);
    return common::kExitCompleted;
}

}  // namespace

int eventCodes(const common::ProgramEnvironment& environment, const std::optional<std::string>& codes, bool toDefault) {
    common::ConsoleHost<common::RunHost> host("Clockferry");
    const std::string& path = environment.settingsPath;
    const bool showOnly = !codes && !toDefault;
    try {
        if (!showOnly) return changeEventCodes(host, path, codes);
        std::fputs(formatEventCodesLine(path).c_str(), stdout);
        return common::kExitCompleted;
    } catch (const platform::IniWriteError& e) {
        // Caught ahead of the general handler so that a failed write keeps its own exit status.
        host.showError(std::string(e.what()) + "." + kUnchanged);
        return common::kExitFileNotWritable;
    } catch (const std::exception& e) {
        host.showError(std::string(e.what()) + (showOnly ? "" : kUnchanged));
        return common::kExitFailed;
    }
}

}  // namespace clockferry
