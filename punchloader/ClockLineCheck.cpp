#include "punchloader/ClockLineCheck.h"

#include <string>

namespace punchloader {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A byte that may stand in the employee or direction field: anything visible, 8-bit
// characters included, but no blank or control character.
bool isVisible(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7f;
}

bool digitsAt(std::string_view text, std::size_t pos, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!isDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "dd/mm/yyyy" (exactly 10 characters).
bool isDate(std::string_view text) {
    int day = 0;
    int month = 0;
    int year = 0;
    if (text.size() != 10 || text[2] != '/' || text[5] != '/' || !digitsAt(text, 0, 2, day) ||
        !digitsAt(text, 3, 2, month) || !digitsAt(text, 6, 4, year)) {
        return false;
    }
    static constexpr int daysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const int last = daysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= last;
}

// "hh:mm:ss" (exactly 8 characters).
bool isTime(std::string_view text) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    return text.size() == 8 && text[2] == ':' && text[5] == ':' && digitsAt(text, 0, 2, hour) &&
           digitsAt(text, 3, 2, minute) && digitsAt(text, 6, 2, second) && hour <= 23 && minute <= 59 && second <= 59;
}

}  // namespace

bool isClockLine(std::string_view line) {
    // From the right the fields have fixed widths: " " date(10) " " time(8) " " direction(1)
    // " " reader(10) = 33 characters after the employee field.
    constexpr std::size_t tail = 1 + 10 + 1 + 8 + 1 + 1 + 1 + 10;
    if (line.size() < 8 + tail) return false;
    const std::size_t employeeLength = line.size() - tail;
    for (std::size_t i = 0; i < employeeLength; ++i) {
        if (!isVisible(line[i])) return false;
    }
    std::string_view rest = line.substr(employeeLength);
    if (rest[0] != ' ' || rest[11] != ' ' || rest[20] != ' ' || rest[22] != ' ') return false;
    if (!isDate(rest.substr(1, 10)) || !isTime(rest.substr(12, 8)) || !isVisible(rest[21])) {
        return false;
    }
    for (char c : rest.substr(23)) {
        if (!isDigit(c)) return false;
    }
    return true;
}

LineCounts countClockLines(std::istream& in) {
    LineCounts counts;
    std::size_t number = 0;
    std::string line;
    auto count = [&](bool good) {
        ++number;
        if (good) {
            ++counts.good;
        } else {
            ++counts.bad;
            if (counts.firstBad == 0) counts.firstBad = number;
        }
    };
    while (std::getline(in, line, '\n')) {
        const bool ended = !in.eof();
        if (!ended && line.empty()) break;  // nothing after the last line end
        if (ended) {
            // A line end must be CR LF.
            if (line.empty() || line.back() != '\r') {
                count(false);
                continue;
            }
            line.pop_back();
        } else if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // a last line ended by a lone CR
        }
        count(isClockLine(line));
    }
    return counts;
}

}  // namespace punchloader
