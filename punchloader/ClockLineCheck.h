#pragma once
// The clock file as the loader reads it: one clock line per line, each ended by CR LF (the
// last may lack it). A clock line is
//   employee (8 or more characters, no blanks) " " dd/mm/yyyy " " hh:mm:ss " " direction
//   (one character) " " reader (exactly 10 digits)
// for example "00001234 01/01/2010 12:00:00 O 0000000542".
#include <cstddef>
#include <istream>
#include <string_view>

namespace punchloader {

// Whether one line, without its line end, is a clock line. Dates must exist in the calendar
// (29/02 only in leap years); hours run 00 to 23, minutes and seconds 00 to 59.
bool isClockLine(std::string_view line);

struct LineCounts {
    std::size_t good = 0;
    std::size_t bad = 0;
    // 1-based number of the first bad line, 0 when there is none.
    std::size_t firstBad = 0;
    bool operator==(const LineCounts&) const = default;
};

// Counts the lines of a clock file read as bytes. A line ended by a bare LF (no CR before
// it), and an empty line between others, count as bad; an empty end after the last CR LF is
// not a line.
LineCounts countClockLines(std::istream& in);

}  // namespace punchloader
