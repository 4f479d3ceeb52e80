// The local clock on Windows reads the fields Windows' own clock gives.
#include "platform/LocalTime.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(WindowsLocalTime, TheFieldsOfTheSystemsLocalClock) {
    // Taken again when a second turned between the two looks.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SYSTEMTIME before{};
        GetLocalTime(&before);
        const platform::LocalDateTime now = platform::localNow();
        SYSTEMTIME after{};
        GetLocalTime(&after);
        if (before.wSecond != after.wSecond) continue;
        EXPECT_EQ(now.year, before.wYear);
        EXPECT_EQ(now.month, before.wMonth);
        EXPECT_EQ(now.day, before.wDay);
        EXPECT_EQ(now.hour, before.wHour);
        EXPECT_EQ(now.minute, before.wMinute);
        EXPECT_EQ(now.second, before.wSecond);
        return;
    }
    FAIL() << "the clock kept turning";
}

}  // namespace
