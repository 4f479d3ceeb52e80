#include "clockferry/run/LastIdChange.h"

#include "clockferry/run/ExportJournal.h"
#include "clockferry/run/ExportRun.h"
#include "clockferry/run/ExportSettings.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"

#include <limits>

namespace clockferry {

std::optional<std::uint32_t> lastIdArgument(std::string_view text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

LastIdChange changeLastId(const std::string& settingsPath, std::uint32_t lastId) {
    LastIdChange change;
    const platform::FileLock lock = platform::FileLock::tryAcquire(runLockPathFor(settingsPath), "Clockferry");
    if (!lock.held()) {
        change.result = lock.failed() ? LastIdChange::Result::LockFailed : LastIdChange::Result::Locked;
        change.holder = lock.holder();
        return change;
    }
    // A prepared run whose "Last ID" is not yet stored would otherwise be finished or undone
    // by the next run on top of the number set here.
    platform::removeStaleTemporaries(settingsPath);
    recoverUnfinishedExport(settingsPath);
    change.before = platform::IniFile(settingsPath).readString(settings::kDataFileSection, settings::kLastIdKey, "0");
    writeLastId(settingsPath, lastId);
    change.after = lastId;
    return change;
}

}  // namespace clockferry
