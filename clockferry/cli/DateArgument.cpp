/*
 * Parses a fixed-width date by position and then tests it against the calendar, giving nullopt for
 * both bad form and impossible days.
 */
#include "clockferry/cli/DateArgument.h"

namespace clockferry {

namespace {

bool digitsAt(std::string_view text, std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

int daysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 does not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<CalendarDate> dateArgument(std::string_view text) {
    CalendarDate date;
    // The length is tested first because the indexing here and in digitsAt has no bounds check.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (!digitsAt(text, 0, 4, date.year) || !digitsAt(text, 5, 2, date.month) || !digitsAt(text, 8, 2, date.day))
        return std::nullopt;
    // The month's range must be tested before daysIn, which uses month - 1 as an array index.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > daysIn(date.year, date.month))
        return std::nullopt;
    return date;
}

}  // namespace clockferry
