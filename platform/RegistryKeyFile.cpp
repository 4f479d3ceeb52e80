/*
 * Reads and edits the text of one key file in memory, line by line. Each lookup parses the lines
 * again from the top, and reading and writing both take the first line whose name matches, so a
 * later duplicate has no effect. A line that does not parse is passed over and left as it stands,
 * and unreadableLineNaming() finds such a line by its name. Names and string values end at their
 * first NUL.
 */
#include "platform/RegistryKeyFile.h"

#include "platform/AsciiText.h"

namespace platform {

namespace {

// A key file is this system's own format, read only by it: the platform's own line break.
constexpr std::string_view kNewFileLineEnding = "\n";

std::string_view beforeNul(std::string_view text) {
    auto nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

void skipBlanks(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// Reads "..." from the front of text; false when it is not a whole quoted text.
bool takeQuoted(std::string_view& text, std::string& out) {
    if (text.empty() || text.front() != '"') return false;
    text.remove_prefix(1);
    out.clear();
    while (!text.empty()) {
        char c = text.front();
        text.remove_prefix(1);
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (text.empty()) return false;
        char escaped = text.front();
        text.remove_prefix(1);
        if (escaped == '\\' || escaped == '"') {
            out += escaped;
        } else if (escaped == 'x' && text.size() >= 2 && hexDigitValue(text[0]) >= 0 && hexDigitValue(text[1]) >= 0) {
            // Two hex digits make one byte: \x41 is 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hexDigitValue(text[0]) * 16 + hexDigitValue(text[1]));
            text.remove_prefix(2);
        } else {
            // An unknown or cut-off escape makes the whole text unreadable, so that a mistyped
            // value is not taken for a different one.
            return false;
        }
    }
    return false;
}

std::string dwordText(std::uint32_t value) {
    std::string text = "dword:";
    // Four bytes from the highest down, so there are always eight digits: 42 gives dword:0000002a.
    for (int shift = 24; shift >= 0; shift -= 8) appendHexByte(text, static_cast<unsigned char>(value >> shift));
    return text;
}

}  // namespace

std::string quoteRegistryText(std::string_view text) {
    std::string quoted = "\"";
    quoted.reserve(text.size() + 2);
    for (char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // control characters below; as unsigned it is kept as it is.
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            quoted += "\\x";
            appendHexByte(quoted, byte);
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::optional<std::pair<std::string, RegistryEntry>> parseRegistryLine(std::string_view line) {
    std::string_view rest = line;
    skipBlanks(rest);
    std::string name;
    if (!takeQuoted(rest, name)) return std::nullopt;
    skipBlanks(rest);
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    rest.remove_prefix(1);
    skipBlanks(rest);

    RegistryEntry entry;
    if (!rest.empty() && rest.front() == '"') {
        if (!takeQuoted(rest, entry.text)) return std::nullopt;
        // A NUL can still arrive through the escape \x00, so the text is cut after unescaping.
        entry.text = std::string(beforeNul(entry.text));
    } else {
        constexpr std::string_view prefix = "dword:";
        if (rest.size() < prefix.size() || !equalsIgnoringAsciiCase(rest.substr(0, prefix.size()), prefix))
            return std::nullopt;
        rest.remove_prefix(prefix.size());
        std::size_t count = 0;
        std::uint32_t value = 0;
        while (count < rest.size() && hexDigitValue(rest[count]) >= 0) {
            // A ninth digit refuses the line, leading zeros included, so value cannot overflow its
            // 32 bits. Fewer digits are accepted: "2a" gives 2 * 16 + 10 = 42.
            if (count == 8) return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(hexDigitValue(rest[count]));
            ++count;
        }
        if (count == 0) return std::nullopt;
        rest.remove_prefix(count);
        entry.isDword = true;
        entry.dword = value;
    }
    // Blanks may follow the value, but other text there makes the line unreadable.
    if (!trimAsciiBlanks(rest).empty()) return std::nullopt;
    return std::make_pair(std::string(beforeNul(name)), std::move(entry));
}

RegistryKeyFile::RegistryKeyFile(std::string_view content) : lines_(splitTextLines(content)) {}

std::optional<RegistryEntry> RegistryKeyFile::find(std::string_view name) const {
    name = beforeNul(name);
    for (const auto& line : lines_) {
        auto parsed = parseRegistryLine(line.text);
        if (parsed && equalsIgnoringAsciiCase(parsed->first, name)) return std::move(parsed->second);
    }
    return std::nullopt;
}

std::optional<std::size_t> RegistryKeyFile::unreadableLineNaming(std::string_view name) const {
    name = beforeNul(name);
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        std::string_view rest = lines_[index].text;
        if (parseRegistryLine(rest)) continue;
        skipBlanks(rest);
        // The name is read up to its first closing quote: a value name never holds one
        // unescaped, and the value's own mistakes lie after it.
        std::string lineName;
        if (!takeQuoted(rest, lineName) || !equalsIgnoringAsciiCase(beforeNul(lineName), name)) continue;
        skipBlanks(rest);
        // Counted from 1, as an editor shows lines. Without the "=" the line is not taken as an
        // attempt at this value.
        if (!rest.empty() && rest.front() == '=') return index + 1;
    }
    return std::nullopt;
}

bool RegistryKeyFile::setString(std::string_view name, std::string_view value) {
    return setLine(name, quoteRegistryText(beforeNul(value)));
}

bool RegistryKeyFile::setDword(std::string_view name, std::uint32_t value) { return setLine(name, dwordText(value)); }

bool RegistryKeyFile::setLine(std::string_view name, const std::string& valueText) {
    name = beforeNul(name);
    for (auto& line : lines_) {
        auto parsed = parseRegistryLine(line.text);
        if (!parsed || !equalsIgnoringAsciiCase(parsed->first, name)) continue;
        // The value keeps its line and the spelling of its name.
        std::string newText = quoteRegistryText(parsed->first) + "=" + valueText;
        // The whole line is compared, not the value: a line written by hand as "a" = "b" is
        // rewritten without its blanks even when the value is the same.
        if (line.text == newText) return false;
        line.text = std::move(newText);
        return true;
    }
    // A new value goes after the last line, with the line ending the file already uses;
    // kNewFileLineEnding is the fallback.
    insertTextLine(lines_, lines_.size(), quoteRegistryText(name) + "=" + valueText,
                   lineEndingOf(lines_, kNewFileLineEnding));
    return true;
}

}  // namespace platform
