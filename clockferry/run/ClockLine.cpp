/*
 * Builds a clock line by appending to the caller's string. The reader's direction is looked up
 * first and decides whether there is a line at all; then come the padded employee number, the time
 * fields, the letter and the reader number. The value-returning form wraps the appending one.
 */
#include "clockferry/run/ClockLine.h"

#include "clockferry/run/BioStarTime.h"

#include <charconv>

namespace clockferry {

namespace {

// printf's "%.Nd": the digits padded with "0" to N, the sign (if any) in front of them.
void appendPadded(std::string& out, std::int64_t value, std::size_t width) {
    // Adding 1 before negating avoids overflow for the lowest 64-bit value: -5 gives 4 + 1 = 5.
    const std::uint64_t magnitude =
        value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude);
    (void)error;
    const auto length = static_cast<std::size_t>(end - digits);
    // The sign is not counted in the width, so -5 at width 4 becomes "-0005".
    if (value < 0) out.push_back('-');
    if (length < width) out.append(width - length, '0');
    out.append(digits, length);
}

// Holds for 0 to 99 only; a larger value would give a character that is no digit.
void appendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

const std::array<const char*, 256>& tnaEventDirections() {
    static const std::array<const char*, 256> table = [] {
        std::array<const char*, 256> directions{};
        directions.fill("I");
        directions[1] = "O";
        return directions;
    }();
    return table;
}

char tnaEventDirection(std::int64_t tnaEvent) {
    if (tnaEvent < 0 || tnaEvent > 255) return 'I';
    return tnaEventDirections()[static_cast<std::size_t>(tnaEvent)][0];
}

bool appendClockLine(std::string& out, const EventRow& row, const ReaderTable& readers, std::string_view cardPrefix) {
    char readerDigits[24];
    auto [readerEnd, error] = std::to_chars(readerDigits, readerDigits + sizeof readerDigits, row.readerIdn);
    (void)error;
    std::string_view direction =
        readers.findDirection(std::string_view(readerDigits, static_cast<std::size_t>(readerEnd - readerDigits)));
    // Must come before the first append, so that a refused row leaves out unchanged.
    if (direction.empty()) return false;
    char letter = direction.front();
    // A direction starting with "B" leaves the choice to the row's T&A key: key 1 gives "O", key 0
    // gives "I". Otherwise the direction's own first letter is written.
    if (letter == 'B') letter = tnaEventDirection(row.tnaEvent);

    const std::size_t employeeLength = cardPrefix.size() + row.employee.size();
    // The prefix counts towards the 8: prefix "9" with employee "1234" gives "00091234". Longer
    // numbers are written whole, never cut.
    if (employeeLength < 8) out.append(8 - employeeLength, '0');
    out.append(cardPrefix);
    out.append(row.employee);

    const CalendarTime time = splitBioStarTime(row.dateTime);
    out.push_back(' ');
    appendTwoDigits(out, time.day);
    out.push_back('/');
    appendTwoDigits(out, time.month);
    out.push_back('/');
    appendPadded(out, time.year, 4);
    out.push_back(' ');
    appendTwoDigits(out, time.hour);
    out.push_back(':');
    appendTwoDigits(out, time.minute);
    out.push_back(':');
    appendTwoDigits(out, time.second);
    out.push_back(' ');
    out.push_back(letter);
    out.push_back(' ');
    appendPadded(out, row.readerIdn, 10);
    return true;
}

std::optional<std::string> clockLineFor(const EventRow& row, const ReaderTable& readers, std::string_view cardPrefix) {
    std::string line;
    if (!appendClockLine(line, row, readers, cardPrefix)) return std::nullopt;
    return line;
}

}  // namespace clockferry
