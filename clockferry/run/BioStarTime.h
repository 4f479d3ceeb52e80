#pragma once
// BioStar times (whole seconds since 1970-01-01 00:00:00 on the local clock, read as an
// unsigned 32-bit number) and the local date-time scale (days since 1899-12-30 as a
// double; day 25569 is 1970-01-01). No time-zone or daylight-saving shift either way:
// calendar fields are computed in integers, so every value of the 32-bit range is exact.
#include <cstdint>

namespace clockferry {

inline constexpr double kUnixEpochDateTime = 25569.0;

struct CalendarDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

struct CalendarTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

double bioStarTimeToDateTime(std::uint32_t seconds);
// (dateTime - 25569) x 86400, truncated toward zero, wrapped into a signed 32-bit value.
std::int32_t dateTimeToBioStarTime(double dateTime);

// The calendar fields of a BioStar time.
CalendarTime splitBioStarTime(std::uint32_t seconds);
// The calendar fields of a date-time, the time of day taken to the nearest millisecond.
CalendarTime splitDateTime(double dateTime);
// A day at 00:00:00 on the date-time scale.
double dateToDateTime(const CalendarDate& date);

}  // namespace clockferry
