#pragma once
// The local clock: the calendar fields of now, in the system's time zone.
namespace platform {

struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalDateTime localNow();

}  // namespace platform
