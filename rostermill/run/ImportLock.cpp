#include "rostermill/run/ImportLock.h"

#include "platform/AsciiText.h"
#include "platform/FileStatus.h"
#include "platform/firebird/FirebirdDatabase.h"
#include "platform/firebird/FirebirdError.h"
#include "platform/firebird/FirebirdLocation.h"

#include <cstdint>
#include <cstdio>

namespace rostermill {

namespace {

constexpr const char* kProgramName = "Rostermill";

// FNV-1a, 64 bits: a short, stable file name for a location of any length and bytes. Two
// locations sharing a name would only make one wait for the other.
std::string hashed(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

}  // namespace

std::string importLockFolderBeside(const std::string& settingsPath) {
    return platform::folderWithSeparator(platform::canonicalPath(settingsPath));
}

std::string importLockPathBeside(const std::string& settingsPath, const AttendanceLocation& location) {
    return importLockFolderBeside(settingsPath) + "rostermill-import-" +
           hashed(platform::normalisedLocation(location.service())) + ".lock";
}

platform::FileLock takeImportLockBeside(const std::string& settingsPath, const AttendanceLocation& location) {
    return platform::FileLock::tryAcquire(importLockPathBeside(settingsPath, location), kProgramName);
}

std::string importLockRefusal(const AttendanceLocation& location, const platform::FileLock& lock) {
    if (lock.failed()) {
        return "Cannot make sure that no other import is using the attendance database \"" + location.service() +
               "\" (" + lock.holder() + "). This import did not start.";
    }
    return importLockRefusal(location, lock.holder());
}

std::string importLockRefusal(const AttendanceLocation& location, const std::string& holder) {
    return "The attendance database \"" + location.service() + "\" is in use by another import (" + holder +
           "). Only one import at a time may write to it; this import did not start.";
}

namespace {

// The program's own name in a client's process path, whichever separator the client's
// system uses and with or without ".exe".
bool isImportProgram(const std::string& processPath) {
    const std::size_t slash = processPath.find_last_of("/\\");
    std::string name =
        platform::lowerCaseAscii(slash == std::string::npos ? processPath : processPath.substr(slash + 1));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name == "rostermill";
}

}  // namespace

std::optional<std::string> otherImportAttached(platform::FirebirdDatabase& database) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    try {
        rows = database.queryRows(
            "SELECT MON$REMOTE_PROCESS, MON$REMOTE_ADDRESS, CAST(MON$REMOTE_PID AS VARCHAR(20)) "
            "FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
    } catch (const platform::FirebirdError&) {
        // A server without the monitoring tables, or that will not show them: the lock file
        // is all there is.
        return std::nullopt;
    }
    for (const auto& row : rows) {
        if (row.size() < 3 || !row[0] || !isImportProgram(*row[0])) continue;
        std::string holder = "Rostermill";
        if (row[1] && !row[1]->empty()) holder += " at " + *row[1];
        if (row[2] && !row[2]->empty()) holder += ", process " + *row[2];
        return platform::escapeControlCharacters(holder);
    }
    return std::nullopt;
}

}  // namespace rostermill
