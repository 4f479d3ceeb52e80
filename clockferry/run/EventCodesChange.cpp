/*
 * Turns a typed event code list into the form that is stored, and describes the stored list in one
 * line. A typed list is split and trimmed by splitEventCodes, checked piece by piece and joined
 * again with bare commas; the first wrong piece ends the work with a refusal. The describing side
 * runs the stored text through the same check, so both agree on what a usable list is.
 */
#include "clockferry/run/EventCodesChange.h"

#include "clockferry/run/EventCodePieces.h"
#include "clockferry/run/ExportSettings.h"
#include "common/StatementValues.h"
#include "platform/IniFile.h"

#include <memory>

namespace clockferry {

namespace {

// 11, 12 and 13 are caught by their last two digits before the last digit decides: 12 gives
// "12th", 22 gives "22nd" and 111 gives "111th".
std::string ordinal(int position) {
    const int lastTwo = position % 100, last = position % 10;
    const char* suffix = lastTwo >= 11 && lastTwo <= 13 ? "th"
                         : last == 1                    ? "st"
                         : last == 2                    ? "nd"
                         : last == 3                    ? "rd"
                                                        : "th";
    return std::to_string(position) + suffix;
}

// A list has one code more than it has commas, so 999 commas, which is 1000 codes, is the longest
// that fits the table.
std::size_t commasIn(const std::string& text) {
    std::size_t commas = 0;
    for (char c : text) commas += c == ',';
    return commas;
}

}  // namespace

EventCodesArgument eventCodesArgument(const std::string& text) {
    const std::string refused = "\"" + text + "\" cannot be stored as \"" + settings::kEventsToProcessKey + "\": ";
    // The table drops what lies beyond its capacity: such a list is refused, never cut.
    if (commasIn(text) >= static_cast<std::size_t>(EventCodePieces::kCapacity))
        return {{}, refused + "more than " + std::to_string(EventCodePieces::kCapacity) + " event codes."};
    const auto pieces = std::make_unique<EventCodePieces>();
    splitEventCodes(text, *pieces);
    if (pieces->count == 1 && pieces->items[0].empty())
        return {{}, refused + "an export refuses an empty list; give at least one event code, or --default."};
    std::string codes;
    for (int i = 0; i < pieces->count; ++i) {
        const std::string& code = pieces->items[i];
        if (code.empty()) return {{}, refused + "the " + ordinal(i + 1) + " event code is empty."};
        if (!common::isWholeDecimalNumber(code))
            return {{}, refused + "\"" + code + "\" is no event code; event codes are whole decimal numbers."};
        if (!codes.empty()) codes += ',';
        codes += code;
    }
    return {codes, {}};
}

std::string formatEventCodesLine(const std::string& settingsPath) {
    const std::string where =
        "\"" + settingsPath + "\" [" + settings::kEventCodesSection + "] " + settings::kEventsToProcessKey;
    const bool stored =
        platform::IniFile(settingsPath).keyExists(settings::kEventCodesSection, settings::kEventsToProcessKey);
    const std::string codes = readEventCodes(settingsPath);
    // The last test below compares texts: codes read as "43, 44" come back from the check as
    // "43,44", so they are flagged although the same text typed in would be accepted.
    std::string line = std::string(settings::kEventsToProcessKey) + ": " + codes;
    line += stored ? " (stored in " + where + ")" : " (the default; no " + where + ")";
    if (codes.empty())
        line += "; an export refuses the empty list";
    else if (eventCodesArgument(codes).codes != codes)
        line += "; an export refuses it: event codes are whole decimal numbers joined by \",\"";
    return line + "\n";
}

}  // namespace clockferry
