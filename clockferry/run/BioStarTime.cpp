/*
 * Converts between BioStar seconds, the date-time scale and calendar fields. Both split functions
 * reduce their input to a day number since 1970 and a second of the day, and share one routine for
 * the fields; the way back from a date goes through the inverse day count.
 */
#include "clockferry/run/BioStarTime.h"

#include <cmath>

namespace clockferry {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (exact integer algorithms).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so that the leap day comes last. 1970-01-01 becomes year 1969,
    // day 306 of that year, and the result is 584388 + 135080 - 719468 = 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
    days += 719468;
    // Subtracting 146096 first makes the division round down for negative days, so dayOfEra stays
    // within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2));
}

CalendarTime fromDaysAndSeconds(std::int64_t daysSince1970, std::int64_t secondOfDay) {
    CalendarTime time;
    civilFromDays(daysSince1970, time.year, time.month, time.day);
    time.hour = static_cast<int>(secondOfDay / 3600);
    time.minute = static_cast<int>(secondOfDay / 60 % 60);
    time.second = static_cast<int>(secondOfDay % 60);
    return time;
}

}  // namespace

double bioStarTimeToDateTime(std::uint32_t seconds) { return seconds / 86400.0 + kUnixEpochDateTime; }

std::int32_t dateTimeToBioStarTime(double dateTime) {
    const double seconds = std::trunc((dateTime - kUnixEpochDateTime) * 86400.0);
    const auto whole = static_cast<std::int64_t>(seconds);
    // The steps through 64 bits make the wrap well defined: 3000000000 seconds becomes
    // -1294967296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

CalendarTime splitBioStarTime(std::uint32_t seconds) { return fromDaysAndSeconds(seconds / 86400, seconds % 86400); }

CalendarTime splitDateTime(double dateTime) {
    // floor() keeps the fraction positive before day 0: -0.25 is day -1 at 18:00.
    auto days = static_cast<std::int64_t>(std::floor(dateTime));
    auto milliseconds = static_cast<std::int64_t>(std::llround((dateTime - static_cast<double>(days)) * 86400000.0));
    // Rounding can reach a full 24 hours, as with a fraction of 0.999999999; it is then carried to
    // 00:00:00 of the next day.
    if (milliseconds >= 86400000) {
        ++days;
        milliseconds -= 86400000;
    }
    return fromDaysAndSeconds(days - static_cast<std::int64_t>(kUnixEpochDateTime), milliseconds / 1000);
}

double dateToDateTime(const CalendarDate& date) {
    return static_cast<double>(
               daysFromCivil(date.year, static_cast<unsigned>(date.month), static_cast<unsigned>(date.day))) +
           kUnixEpochDateTime;
}

}  // namespace clockferry
