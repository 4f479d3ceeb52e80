#include "platform/firebird/EmbeddedLockFolder.h"

namespace platform {

// On Windows the embedded engine keeps its lock files in a folder every user may write to
// (the common application data folder, or FIREBIRD_LOCK when set): no account is locked out
// by a group, so nothing is chosen here.
void useReachableLockFolder() {}

}  // namespace platform
