#include "platform/LocalTime.h"

#include <windows.h>

namespace platform {

// The system's own clock in its time zone, as every other Windows program sees it (the C
// runtime's localtime would follow a TZ variable of its own instead).
LocalDateTime localNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace platform
