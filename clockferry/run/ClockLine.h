#pragma once
// One BioStar event row turned into one clock line for Punchloader, or into nothing:
//   <card prefix + employee, "0"-padded to 8> <dd/mm/yyyy hh:mm:ss> <letter> <reader, 10 digits>
// e.g. "00001234 01/01/2010 12:00:00 O 0000000542". The line end (CR LF) is the writer's.
#include "clockferry/run/ReaderTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clockferry {

// Direction letter by BioStar T&A key (nTNAEvent) 0..255: key 1 is "O", every other "I".
const std::array<const char*, 256>& tnaEventDirections();
// The letter for any key: the table inside 0..255, and "I" outside it, as for every key
// but 1 (a terminal that reports a key the table lacks is not a reason to drop a clocking).
char tnaEventDirection(std::int64_t tnaEvent);

// The columns of one event row that the conversion reads.
struct EventRow {
    std::string_view employee;   // the employee-number column; NULL reads as empty
    std::uint32_t dateTime = 0;  // nDateTime, a BioStar time read unsigned
    std::int64_t readerIdn = 0;  // nReaderIdn; looked up as its decimal text
    std::int64_t tnaEvent = 0;   // nTNAEvent
};

// Appends the row's clock line (without line end) to out; false, and nothing appended,
// when the reader's direction text is empty.
bool appendClockLine(std::string& out, const EventRow& row, const ReaderTable& readers, std::string_view cardPrefix);

// The same as a value: the line, or nothing.
std::optional<std::string> clockLineFor(const EventRow& row, const ReaderTable& readers, std::string_view cardPrefix);

}  // namespace clockferry
