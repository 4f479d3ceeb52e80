/*
 * Reads and edits settings in an INI file on disk, leaving the handling of lines to IniDocument.
 * Readers go through loadForReading, which parses the current text into a document that is dropped
 * after the one lookup. Writers pass change a small edit, which it applies in memory between
 * reading the file and replacing it. The object holds only the path, so an edit starts from the
 * text on disk, not from what an earlier read returned. File errors surface as IniReadError on the
 * first route and IniWriteError on the second.
 */
#include "platform/IniFile.h"

#include <cerrno>
#include <charconv>
#include <limits>

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/IniDocument.h"

namespace platform {

namespace {

IniDocument loadForReading(const std::string& path) {
    std::string content;
    try {
        if (!readWholeFile(path, content)) return IniDocument();
    } catch (const std::runtime_error& error) {
        throw IniReadError(error.what());
    }
    return IniDocument(content);
}

// Every change reads the file afresh, changes the lines it must and replaces the whole
// file. A change that leaves the text as it was writes nothing, as on Windows, so that
// the many "read, then write the same value back" calls cost no disk writes.
template <typename Change>
void change(const std::string& path, Change apply) {
    std::string content;
    try {
        // The result is not checked: with no file to read, content stays empty and the edit starts
        // from an empty document, which is how a first write creates the file.
        readWholeFile(path, content);
    } catch (const std::runtime_error& error) {
        throw IniWriteError(error.what());
    }
    IniDocument document(content);
    bool changed = false;
    try {
        changed = apply(document);
    } catch (const std::invalid_argument& error) {
        // std::invalid_argument is a logic_error, so a runtime_error handler would miss it.
        // Nothing has reached the disk yet, so a refused name or value leaves the file as it was.
        throw IniWriteError("Cannot write file \"" + path + "\": " + error.what());
    }
    // Unchanged text is not written; erasing from a missing file does not create it.
    if (!changed) return;
    try {
        writeFileAtomically(path, document.text());
    } catch (const std::runtime_error& error) {
        throw IniWriteError(error.what());
    }
}

}  // namespace

bool parseIniInteger(std::string_view text, std::int64_t& value) {
    text = trimAsciiBlanks(text);
    // A bare "0x" falls through to the decimal branch, which stops at the x and refuses it. No
    // sign is taken before the prefix, so "-0x10" is refused as well, while "0x1F" gives 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::string_view digits = text.substr(2);
        std::uint64_t parsed = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 16);
        if (error != std::errc() || end != digits.data() + digits.size()) return false;
        // Parsing into an unsigned number first lets 0x8000000000000000 be refused here instead of
        // wrapping to a negative value.
        if (parsed > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        value = static_cast<std::int64_t>(parsed);
        return true;
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // After at most one sign a digit must follow, so blank text, "-" and "+-5" all end here.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, 10);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > maxPositive + 1) return false;
        // The negative range reaches one further than the positive: for -9223372036854775808 the
        // magnitude does not fit in int64_t, so the minimum is given directly instead of being
        // negated.
        value = magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > maxPositive) return false;
        value = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    return loadForReading(path_).read(section, key, defaultValue);
}

std::string IniFile::readWholeString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const {
    const auto value = loadForReading(path_).find(section, key);
    if (!value) return std::string(defaultValue);
    // Without a NUL, find gives npos and substr keeps everything; otherwise the text ends just
    // before the NUL.
    return value->substr(0, value->find('\0'));
}

std::int64_t IniFile::readInteger(std::string_view section, std::string_view key, std::int64_t defaultValue) const {
    auto text = loadForReading(path_).find(section, key);
    std::int64_t value = 0;
    return text && parseIniInteger(cutIniValue(*text), value) ? value : defaultValue;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default travels as 1 or 0, so it comes back unchanged when the text is no integer: "-1"
    // is true, "yes" gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::readSectionLines(std::string_view section) const {
    return loadForReading(path_).sectionLines(section);
}

bool IniFile::sectionExists(std::string_view section) const { return loadForReading(path_).hasSection(section); }

bool IniFile::keyExists(std::string_view section, std::string_view key) const {
    return loadForReading(path_).find(section, key).has_value();
}

bool IniFile::writeWouldChange(std::string_view section, std::string_view key, std::string_view value) const {
    IniDocument document = loadForReading(path_);
    return document.write(section, key, value);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    change(path_, [&](IniDocument& document) { return document.write(section, key, value); });
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int64_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseSection(std::string_view section) {
    change(path_, [&](IniDocument& document) { return document.eraseSection(section); });
}

void IniFile::replaceSection(std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
    change(path_, [&](IniDocument& document) {
        bool changed = document.eraseSection(section);
        // The write stands left of ||, so it runs for every entry; the other way round, entries
        // after the first change would be skipped.
        for (const auto& [key, value] : entries) changed = document.write(section, key, value) || changed;
        return changed;
    });
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
    change(path_, [&](IniDocument& document) { return document.deleteKey(section, key); });
}

}  // namespace platform
