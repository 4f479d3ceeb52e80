#include "rostermill/run/ImportLock.h"

#include "platform/FileStatus.h"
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

std::string importLockPath(const AttendanceLocation& location) {
    return platform::temporaryFolder() + "/rostermill-import-" +
           hashed(platform::normalisedLocation(location.service())) + ".lock";
}

platform::FileLock takeImportLock(const AttendanceLocation& location) {
    return platform::FileLock::tryAcquire(importLockPath(location), kProgramName);
}

std::string importLockRefusal(const AttendanceLocation& location, const platform::FileLock& lock) {
    if (lock.failed()) {
        return "Cannot make sure that no other import is using the attendance database \"" + location.service() +
               "\" (" + lock.holder() + "). This import did not start.";
    }
    return "The attendance database \"" + location.service() + "\" is in use by another import (" + lock.holder() +
           "). Only one import at a time may write to it; this import did not start.";
}

}  // namespace rostermill
