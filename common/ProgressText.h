#pragma once
// What a command-line run shows of its progress, as text: the bar redrawn on a terminal, the
// line logged now and then where nobody watches, and the wait for BioStar's answer before
// the first row. Pure: the counts, the time gone and the terminal's width come in, the text
// goes out, so that every case is tried without a terminal.
//
// Written here rather than taken from a library: Debian 12 packages no C or C++ progress bar
// library, and the header-only ones elsewhere draw to a stream themselves with their own
// clock and terminal probe, where this one must also give the log's line and be tried
// with a clock and a width of the test's.
//
//   progressLine({120000, 1000000, 5.0})  -> "120000 of 1000000 rows (12%), 24000 rows/s, about 37 s left"
//   progressBar({120000, 1000000, 5.0}, 80)
//       -> "[####..............] 120000/1000000 rows  12%  24000 rows/s  about 37 s left"
#include <cstdint>
#include <string>

namespace common {

struct ProgressFigures {
    std::int64_t done = 0;
    // 0: not known (yet).
    std::int64_t total = 0;
    // Since the first row was asked for.
    double seconds = 0;
};

// "37 s", "4 min 05 s", "2 h 05 min".
std::string durationText(double seconds);

// One line for the log: "120000 of 1000000 rows (12%), 24000 rows/s, about 37 s left"; the
// parts that cannot be known yet are left out ("120000 rows" with no total, no rate before
// any time has gone).
std::string progressLine(const ProgressFigures& figures);

// The terminal's line, at most columns - 1 characters (a character in the last column makes
// some terminals wrap): a bar when there is room for one, then the figures, the least
// needed dropped first when the line is narrow.
std::string progressBar(const ProgressFigures& figures, int columns);

// "waiting for BioStar (12 s)".
std::string waitingLine(double seconds);

// The same on a terminal, after a spinner that turns with the time, fitted as the bar is.
std::string waitingStatus(double seconds, int columns);

}  // namespace common
