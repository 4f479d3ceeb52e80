/*
 * Builds the text of one log entry: logLine puts the caller's timestamp and outcome around the
 * arguments, which describeArguments passes through escaped() one by one, while the outcome goes
 * in unescaped.
 */
#include "punchloader/LoadLog.h"

#include <cstdio>

namespace punchloader {
namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Unsigned, so that an 8-bit character such as 0xe9 is not negative where char is signed
        // and taken for a control character.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20 || u == 0x7f) {
            // Four characters and the closing NUL: a line feed becomes \x0a.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string describeArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return "(none)";
    // An empty first argument still shows, as a bare pair of quotes.
    std::string text = "\"" + escaped(arguments.front()) + "\"";
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        text += " " + escaped(arguments[i]);
    }
    return text;
}

std::string describeCounts(const LineCounts& counts) {
    std::string text = "good " + std::to_string(counts.good) + ", bad " + std::to_string(counts.bad);
    if (counts.bad > 0) text += " (first bad line " + std::to_string(counts.firstBad) + ")";
    return text;
}

std::string logLine(const std::string& timestamp, const std::vector<std::string>& arguments,
                    const std::string& outcome) {
    return timestamp + " args: " + describeArguments(arguments) + "; " + outcome + "\n";
}

}  // namespace punchloader
