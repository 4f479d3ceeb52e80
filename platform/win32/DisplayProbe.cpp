#include "platform/DisplayProbe.h"

namespace platform {

// Windows has no display named by a variable that could be stale: a program always has its
// desktop (an invisible one for a service or a task that runs whether anyone is logged on
// or not), and a window there fails by itself rather than ending the process.
bool displayReachable() { return true; }

}  // namespace platform
