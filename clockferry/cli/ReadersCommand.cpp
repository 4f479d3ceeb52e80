/*
 * Lists the readers of the settings file or applies edits to them. An edit can be refused twice:
 * when its arguments are parsed, before the lock, and when it is applied to the stored readers,
 * under the lock. Each refusal leaves the file unwritten and ends with the refused-settings
 * status.
 */
#include "clockferry/cli/ReadersCommand.h"

#include "clockferry/cli/LockedChangeRefusal.h"
#include "clockferry/run/ExportLockedChange.h"
#include "clockferry/run/ReaderChange.h"
#include "common/ConsoleHost.h"
#include "common/ExitStatus.h"
#include "common/RunHost.h"
#include "platform/IniFile.h"

#include <cstdio>
#include <stdexcept>

namespace clockferry {

namespace {

constexpr const char* kUnchanged = " The readers were not changed.";

int changeReaders(common::MessageSink& host, const std::string& path, const std::vector<std::string>& settings,
                  const std::vector<std::string>& removals) {
    const ParsedReaderEdits parsed = parseReaderEdits(settings, removals);
    if (!parsed.refusal.empty()) {
        host.showError(parsed.refusal + kUnchanged);
        return common::kExitRefusedSettings;
    }
    // Read, checked and written under the lock, so that the readers checked are those replaced.
    EditedReaders edited;
    const ExportLockedChange change = changeUnderExportLock(path, [&] {
        // The lambda returns nothing, so the outcome leaves through edited, captured by reference.
        // A refusal skips the write, yet the locked change itself can still count as Done.
        edited = editReaders(readReaders(path), parsed.edits);
        if (edited.refusal.empty()) writeReaders(path, edited.readers);
    });
    // The lock's result comes first: without Done, edited may still be empty, and its blank
    // refusal would pass for success.
    if (change.result != ExportLockedChange::Result::Done) return refuseLockedChange(host, path, change, kUnchanged);
    if (!edited.refusal.empty()) {
        host.showError(edited.refusal + kUnchanged);
        return common::kExitRefusedSettings;
    }
    std::printf("Readers stored in \"%s\":\n%s", path.c_str(), formatReaderLines(edited.readers).c_str());
    return common::kExitCompleted;
}

}  // namespace

int readers(const common::ProgramEnvironment& environment, const std::vector<std::string>& settings,
            const std::vector<std::string>& removals) {
    common::ConsoleHost<common::RunHost> host("Clockferry");
    const std::string& path = environment.settingsPath;
    // With neither settings nor removals this is a plain listing, which takes no lock. The flag
    // also keeps the "not changed" ending off its errors, as no change was asked for.
    const bool listOnly = settings.empty() && removals.empty();
    try {
        if (!listOnly) return changeReaders(host, path, settings, removals);
        std::fputs(formatReaderLines(readReaders(path)).c_str(), stdout);
        return common::kExitCompleted;
    } catch (const platform::IniWriteError& e) {
        // A failed write gets its own status here, apart from the general failure below.
        host.showError(std::string(e.what()) + "." + kUnchanged);
        return common::kExitFileNotWritable;
    } catch (const std::exception& e) {
        host.showError(std::string(e.what()) + (listOnly ? "" : kUnchanged));
        return common::kExitFailed;
    }
}

}  // namespace clockferry
