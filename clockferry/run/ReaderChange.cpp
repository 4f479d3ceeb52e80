/*
 * Checks and applies hand-made reader edits on plain lists, without reading or writing the
 * settings file itself. parseReaderEdits turns the command's texts into edits that do not
 * contradict each other, and editReaders then applies them to the readers that exist. Both report
 * a problem as a refusal text beside an empty result, so the refusal has to be looked at before
 * the result is used. formatReaderLines shows readers by passing them through a ReaderTable, so
 * repeated numbers fold there.
 */
#include "clockferry/run/ReaderChange.h"

#include "clockferry/run/ReaderTable.h"
#include "common/StatementValues.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace clockferry {

namespace {

constexpr std::array<const char*, 3> kDirections{"IN", "OUT", "BOTH"};

bool contains(const std::vector<std::string>& numbers, const std::string& number) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// The number as BioStar gives it: no leading zeros, no "-0".
std::string asBioStarWritesIt(const std::string& wholeNumber) {
    // Needs at least one digit, so both callers test isWholeDecimalNumber first; front() on an
    // empty text would be undefined.
    const bool negative = wholeNumber.front() == '-';
    std::string digits = wholeNumber.substr(negative ? 1 : 0);
    // The min keeps the last digit when all are zeros. "-007" loses two zeros and gives "-7"; for
    // "000" the search finds nothing, so two are erased and "0" stays.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    return negative && digits != "0" ? "-" + digits : digits;
}

// Why number cannot be set up as a reader beside the readers numbered others.
std::string readerNumberArgumentProblem(const std::string& number, const std::vector<std::string>& others) {
    // The settings key rules come first, then the whole number test, which the comparison with
    // BioStar's form depends on.
    if (std::string problem = readerNumberProblem(number, others); !problem.empty()) return problem;
    const std::string refused = "Reader number \"" + number + "\" cannot be saved: ";
    if (!common::isWholeDecimalNumber(number))
        return refused + "an export takes only whole decimal numbers as reader numbers.";
    if (const std::string plain = asBioStarWritesIt(number); plain != number)
        return refused + "BioStar gives it as \"" + plain + "\", the text an export finds its direction by.";
    return {};
}

std::vector<std::string> numbersOf(const std::vector<ReaderSetting>& readers) {
    std::vector<std::string> numbers;
    for (const ReaderSetting& reader : readers)
        if (!reader.number.empty()) numbers.push_back(reader.number);
    return numbers;
}

// Counts a repeated number once, as ReaderTable does: "5", "5", "7" sort next to each other and
// give 2. The sort is needed because std::unique drops only neighbouring repeats, and it works on
// a copy, so the readers keep their order.
std::size_t distinctNumbers(const std::vector<ReaderSetting>& readers) {
    std::vector<std::string> numbers = numbersOf(readers);
    std::sort(numbers.begin(), numbers.end());
    return static_cast<std::size_t>(std::unique(numbers.begin(), numbers.end()) - numbers.begin());
}

// Gives the first reader of that number the direction and drops the later ones; false when
// there is none.
bool updateReader(std::vector<ReaderSetting>& readers, const ReaderSetting& setting) {
    auto first = std::find_if(readers.begin(), readers.end(),
                              [&](const ReaderSetting& reader) { return reader.number == setting.number; });
    if (first == readers.end()) return false;
    first->direction = setting.direction;
    // The search starts after first, so the updated entry itself is not dropped.
    readers.erase(std::remove_if(std::next(first), readers.end(),
                                 [&](const ReaderSetting& reader) { return reader.number == setting.number; }),
                  readers.end());
    return true;
}

// Only the first note that applies is given: "05" without a direction is noted for its leading
// zero, not for the missing direction.
std::string noteOf(const ReaderRec& reader) {
    if (!common::isWholeDecimalNumber(reader.number)) return " (not a whole decimal number: an export refuses to run)";
    if (const std::string plain = asBioStarWritesIt(reader.number); plain != reader.number)
        return " (BioStar gives it as \"" + plain + "\": an export takes its clockings as IN)";
    if (reader.direction.empty()) return " (no direction: its clockings are not exported)";
    if (!readerDirectionArgument(reader.direction)) return " (not IN, OUT or BOTH)";
    return {};
}

}  // namespace

std::optional<std::string> readerDirectionArgument(std::string_view text) {
    std::string upper(text);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF, which a plain char beyond ASCII may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* direction : kDirections)
        if (upper == direction) return upper;
    return std::nullopt;
}

// Removals are read first so that each setting can be checked against them. Every refusal returns
// fresh, empty edits, so nothing of a partly checked command gets through.
ParsedReaderEdits parseReaderEdits(const std::vector<std::string>& settings, const std::vector<std::string>& removals) {
    ParsedReaderEdits parsed;
    for (const std::string& number : removals) {
        if (number.empty()) return {{}, "An empty reader number cannot be removed: give the number of a reader."};
        // A number named twice is kept once; editReaders would otherwise refuse the second removal
        // because the first had already taken the reader out.
        if (!contains(parsed.edits.removals, number)) parsed.edits.removals.push_back(number);
    }
    std::vector<std::string> given;
    for (const std::string& text : settings) {
        // "5=6=IN" splits into number "5=6" and direction "IN", so the refusal can name the whole
        // number.
        const std::size_t equals = text.rfind('=');
        if (equals == std::string::npos)
            return {{}, "\"" + text + "\" is no reader setting: give NUMBER=DIRECTION, the direction IN, OUT or BOTH."};
        ReaderSetting setting{text.substr(0, equals), text.substr(equals + 1)};
        if (std::string problem = readerNumberArgumentProblem(setting.number, given); !problem.empty())
            return {{}, problem};
        const std::optional<std::string> direction = readerDirectionArgument(setting.direction);
        if (!direction)
            return {{},
                    "Reader \"" + setting.number + "\": \"" + setting.direction +
                        "\" is no direction: give IN, OUT or BOTH."};
        if (contains(given, setting.number)) return {{}, "Reader \"" + setting.number + "\" is set twice."};
        if (contains(parsed.edits.removals, setting.number))
            return {{}, "Reader \"" + setting.number + "\" is both set and removed."};
        // Added only after all checks, so given holds the accepted numbers that later settings are
        // compared with.
        given.push_back(setting.number);
        parsed.edits.settings.push_back({setting.number, *direction});
    }
    return parsed;
}

// Works on its own copy of the list, so a refusal halfway through leaves the caller's readers as
// they were.
EditedReaders editReaders(std::vector<ReaderSetting> readers, const ReaderEdits& edits) {
    for (const std::string& number : edits.removals) {
        const auto kept = std::remove_if(readers.begin(), readers.end(),
                                         [&](const ReaderSetting& reader) { return reader.number == number; });
        if (kept == readers.end()) return {{}, "There is no reader \"" + number + "\" to remove."};
        readers.erase(kept, readers.end());
    }
    for (const ReaderSetting& setting : edits.settings) {
        if (updateReader(readers, setting)) continue;
        if (std::string problem = readerNumberProblem(setting.number, numbersOf(readers)); !problem.empty())
            return {{}, problem};
        // Distinct numbers are counted, not lines: 1000 lines with one number given twice count as
        // 999 and leave room for one more.
        if (distinctNumbers(readers) >= ReaderTable::kCapacity) {
            return {{},
                    "Reader \"" + setting.number + "\" cannot be added: the reader table holds " +
                        std::to_string(ReaderTable::kCapacity) + " readers."};
        }
        readers.push_back(setting);
    }
    return {std::move(readers), {}};
}

std::string formatReaderLines(const std::vector<ReaderSetting>& readers) {
    ReaderTable table;
    bool full = false;
    for (const ReaderSetting& reader : readers)
        if (!table.addReader(reader.number, reader.direction)) full = true;
    if (table.count() == 0) return "No reader is set up: an export refuses to run until one is.\n";
    std::string lines;
    for (const ReaderRec& reader : table.entries())
        lines += "Reader " + reader.number + ": " + reader.direction + noteOf(reader) + "\n";
    if (full) {
        lines += "More than " + std::to_string(ReaderTable::kCapacity) +
                 " readers: an export refuses to run; those past the first " + std::to_string(ReaderTable::kCapacity) +
                 " are not listed.\n";
    }
    return lines;
}

}  // namespace clockferry
