/*
 * Edits INI text in memory as a list of lines, without building a map of sections and keys. Each
 * lookup or change scans the lines afresh and classifies them one by one, so the line list is the
 * only state to keep consistent. Names are trimmed before they are compared, and what parsing
 * yields are views into the stored lines, valid only while those lines stay unchanged. Changes
 * therefore collect line indexes first and edit afterwards, and joining the lines gives the text
 * back.
 */
#include "platform/IniDocument.h"

#include <stdexcept>

#include "platform/AsciiText.h"
#include "platform/IniFile.h"

namespace platform {

namespace {

// Windows INI files are CRLF files, and other Windows tools may read ours; a file that
// already exists keeps the line break it uses.
constexpr std::string_view kNewFileLineEnding = "\r\n";

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlankLine(const TextLine& line) { return trimAsciiBlanks(line.text).empty(); }

// Expects a name already trimmed, so one made only of blanks arrives here empty and is refused.
void checkName(std::string_view name, std::string_view what, std::string_view forbidden) {
    if (name.empty()) throw std::invalid_argument("an INI " + std::string(what) + " name cannot be empty");
    for (char c : name)
        if (c == '\r' || c == '\n' || c == '\0' || forbidden.find(c) != std::string_view::npos)
            throw std::invalid_argument("an INI " + std::string(what) + " name cannot hold the character " +
                                        (c == '\r'   ? std::string("CR")
                                         : c == '\n' ? std::string("LF")
                                         : c == '\0' ? std::string("NUL")
                                                     : "'" + std::string(1, c) + "'") +
                                        ": \"" + std::string(name) + "\"");
}

// A ']' is refused because parse() ends the name at the first one: "a]b" would be read back as
// section "a".
void checkSection(std::string_view section) { checkName(section, "section", "]"); }

void checkKey(std::string_view key) {
    if (auto problem = iniKeyProblem(key))
        throw std::invalid_argument("an INI key name " + *problem + ": \"" + std::string(key) + "\"");
}

// A line break would split the value, and its second half would be parsed as a line of its own.
// Blanks at either end are accepted, but reading trims them away.
void checkValue(std::string_view key, std::string_view value) {
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            throw std::invalid_argument("the value of INI key \"" + std::string(key) +
                                        "\" cannot hold a line break or NUL byte");
}

}  // namespace

std::optional<std::string> iniKeyProblem(std::string_view key) {
    key = trimAsciiBlanks(key);
    if (key.empty()) return "cannot be empty";
    for (char c : key) {
        if (c == '=') return "cannot hold the character '='";
        if (c == '\r' || c == '\n') return "cannot hold a line break";
        if (c == '\0') return "cannot hold a NUL byte";
    }
    // Tested after trimming, because parse() trims too: "  ;x" would still be read as a comment.
    if (key.front() == '[' || key.front() == ';') return "cannot begin with '" + std::string(1, key.front()) + "'";
    return std::nullopt;
}

bool sameIniKey(std::string_view a, std::string_view b) {
    return equalsIgnoringAsciiCase(trimAsciiBlanks(a), trimAsciiBlanks(b));
}

std::string cutIniValue(std::string_view value) {
    // The NUL cut comes first, so the length limit applies only to what is left before it.
    auto nul = value.find('\0');
    if (nul != std::string_view::npos) value = value.substr(0, nul);
    if (value.size() > kIniMaxValueLength) value = value.substr(0, kIniMaxValueLength);
    return std::string(value);
}

IniDocument::IniDocument(std::string_view content) {
    // Just one mark is taken off, and text() puts it back. Left in place, it would stand before a
    // '[' on the first line and hide that section header.
    byteOrderMark_ = content.starts_with(kUtf8Bom);
    if (byteOrderMark_) content.remove_prefix(kUtf8Bom.size());
    lines_ = splitTextLines(content);
}

std::string IniDocument::text() const {
    return byteOrderMark_ ? std::string(kUtf8Bom) + joinTextLines(lines_) : joinTextLines(lines_);
}

IniDocument::Parsed IniDocument::parse(std::size_t index) const {
    std::string_view trimmed = trimAsciiBlanks(lines_[index].text);
    Parsed parsed;
    if (trimmed.empty() || trimmed.front() == ';') return parsed;
    if (trimmed.front() == '[') {
        auto close = trimmed.find(']');
        // Anything after the ']' is ignored: "[A] x" is section "A". A '[' line without a ']'
        // falls through and can still be a key line, so "[a=b" gives the key "[a".
        if (close != std::string_view::npos) {
            parsed.kind = Kind::Section;
            parsed.name = trimAsciiBlanks(trimmed.substr(1, close - 1));
            return parsed;
        }
    }
    // Splitting at the first '=' leaves later ones in the value: "a=b=c" gives key "a" and value
    // "b=c". A line such as "=x" has no key name and stays Other.
    auto equals = trimmed.find('=');
    if (equals == std::string_view::npos) return parsed;
    parsed.name = trimAsciiBlanks(trimmed.substr(0, equals));
    if (parsed.name.empty()) return parsed;
    parsed.kind = Kind::Key;
    parsed.value = trimAsciiBlanks(trimmed.substr(equals + 1));
    return parsed;
}

// The visitor returns false to stop the scan. It must not add or remove lines, since the loop
// index and the views in parsed refer to them.
template <typename Visit>
void IniDocument::forEachKeyIn(std::string_view section, Visit visit) const {
    std::string_view wanted = trimAsciiBlanks(section);
    // Starts false, so key lines above the first header are never visited. Each later header sets
    // it again, which joins sections of the same name that stand apart.
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Parsed parsed = parse(i);
        if (parsed.kind == Kind::Section)
            inside = equalsIgnoringAsciiCase(parsed.name, wanted);
        else if (inside && parsed.kind == Kind::Key && !visit(i, parsed))
            return;
    }
}

std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const {
    std::string_view wanted = trimAsciiBlanks(key);
    std::optional<std::string> found;
    forEachKeyIn(section, [&](std::size_t, const Parsed& parsed) {
        if (!equalsIgnoringAsciiCase(parsed.name, wanted)) return true;
        found = std::string(parsed.value);
        return false;
    });
    return found;
}

std::string IniDocument::read(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    auto value = find(section, key);
    // A key present with an empty value gives an empty string, not the default. The default is
    // returned uncut.
    return value ? cutIniValue(*value) : std::string(defaultValue);
}

std::vector<std::string> IniDocument::sectionLines(std::string_view section) const {
    std::vector<std::string> result;
    forEachKeyIn(section, [&](std::size_t, const Parsed& parsed) {
        // Repeated keys are all listed, in file order, while find() gives only the first.
        result.push_back(std::string(parsed.name) + "=" + cutIniValue(parsed.value));
        return true;
    });
    return result;
}

// Looks at headers itself because forEachKeyIn() would miss a section that has no keys.
bool IniDocument::hasSection(std::string_view section) const {
    std::string_view wanted = trimAsciiBlanks(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Parsed parsed = parse(i);
        if (parsed.kind == Kind::Section && equalsIgnoringAsciiCase(parsed.name, wanted)) return true;
    }
    return false;
}

bool IniDocument::write(std::string_view section, std::string_view key, std::string_view value) {
    section = trimAsciiBlanks(section);
    key = trimAsciiBlanks(key);
    // All checks run before the first edit, so a refused name or value leaves the document
    // unchanged.
    checkSection(section);
    checkKey(key);
    checkValue(key, value);

    // The first line of the key keeps its place and its spelling; only its value changes.
    std::optional<std::size_t> existing;
    std::string existingName;
    forEachKeyIn(section, [&](std::size_t index, const Parsed& parsed) {
        if (!equalsIgnoringAsciiCase(parsed.name, key)) return true;
        existing = index;
        existingName = std::string(parsed.name);
        return false;
    });
    std::string newLine = (existing ? existingName : std::string(key)) + "=" + std::string(value);
    if (existing) {
        // The whole line is compared, not just the value: writing "1" over "x = 1" stores "x=1"
        // and counts as a change.
        if (lines_[*existing].text == newLine) return false;
        lines_[*existing].text = std::move(newLine);
        return true;
    }

    const std::string ending = lineEndingOf(lines_, kNewFileLineEnding);

    // A new key goes after the last key line of the first section of that name, or right
    // after its header when it has none; blank lines and comments after it stay below.
    std::optional<std::size_t> header;
    std::size_t insertAfter = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Parsed parsed = parse(i);
        if (parsed.kind == Kind::Section) {
            if (header) break;
            if (equalsIgnoringAsciiCase(parsed.name, section)) header = insertAfter = i;
        } else if (header && parsed.kind == Kind::Key) {
            insertAfter = i;
        }
    }
    if (header) {
        insertTextLine(lines_, insertAfter + 1, std::move(newLine), ending);
        return true;
    }

    // A new section goes at the end of the file, set off by a blank line.
    if (!lines_.empty() && !isBlankLine(lines_.back())) insertTextLine(lines_, lines_.size(), "", ending);
    insertTextLine(lines_, lines_.size(), "[" + std::string(section) + "]", ending);
    insertTextLine(lines_, lines_.size(), std::move(newLine), ending);
    return true;
}

bool IniDocument::eraseSection(std::string_view section) {
    std::string_view wanted = trimAsciiBlanks(section);
    std::vector<TextLine> kept;
    kept.reserve(lines_.size());
    bool inside = false;
    bool changed = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Parsed parsed = parse(i);
        if (parsed.kind == Kind::Section) inside = equalsIgnoringAsciiCase(parsed.name, wanted);
        // Everything from a matching header to the next different one goes, comments and blank
        // lines included, in each section of that name.
        if (inside) {
            changed = true;
            continue;
        }
        kept.push_back(std::move(lines_[i]));
    }
    // The line that now ends the file keeps the break it had in the middle; nothing is
    // gained by removing it.
    lines_ = std::move(kept);
    return changed;
}

bool IniDocument::deleteKey(std::string_view section, std::string_view key) {
    std::string_view wanted = trimAsciiBlanks(key);
    std::vector<std::size_t> doomed;
    // Returning true throughout visits every copy, where write() stops at the first.
    forEachKeyIn(section, [&](std::size_t index, const Parsed& parsed) {
        if (equalsIgnoringAsciiCase(parsed.name, wanted)) doomed.push_back(index);
        return true;
    });
    // Every copy goes, or a second line of the same key would show through.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
    return !doomed.empty();
}

}  // namespace platform
