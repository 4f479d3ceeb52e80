#pragma once
// Readers set up by hand (an administrator's command) with the reader setup's own rules: a
// number the settings file can keep as its own key (readerNumberProblem), one of the
// directions the dialog offers, at most ReaderTable::kCapacity readers. A number must also be
// one the export can use: a whole decimal number, which enters its statement, written as
// BioStar gives it, since the export finds a reader's direction by the number's exact text
// ("05" would never be found for reader 5, whose clockings would all go out as IN).
#include "clockferry/run/ExportSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clockferry {

// "IN", "OUT" or "BOTH" in any letter case, as stored (in capitals), or nothing.
std::optional<std::string> readerDirectionArgument(std::string_view text);

// What an administrator asked for: the readers to remove, and those to add or update, in
// the order given.
struct ReaderEdits {
    std::vector<std::string> removals;
    std::vector<ReaderSetting> settings;
};

// The edits from "NUMBER=DIRECTION" texts (split at the last "=", so that a number holding
// "=" is named as such) and the numbers to remove, checked each on its own and against each
// other; refusal names the first bad value and is empty when they can go on to editReaders.
struct ParsedReaderEdits {
    ReaderEdits edits;
    std::string refusal;
};
ParsedReaderEdits parseReaderEdits(const std::vector<std::string>& settings, const std::vector<std::string>& removals);

// The readers with the edits made: the removals first (every line of that exact number),
// then each setting in turn, a known number taking the new direction in its place (later
// lines of the same number, which the run would read over it, go), a new one at the end.
// Refused, naming the value, when a number to remove is not there, when a new number would
// overwrite another reader's key, or when a new number finds the table full.
struct EditedReaders {
    std::vector<ReaderSetting> readers;
    std::string refusal;
};
EditedReaders editReaders(std::vector<ReaderSetting> readers, const ReaderEdits& edits);

// The readers as an export sees them, in file order (a number given twice once, with its
// last direction), one line each ("Reader 542: OUT"), with what an export would refuse noted;
// or the line saying there is none.
std::string formatReaderLines(const std::vector<ReaderSetting>& readers);

}  // namespace clockferry
