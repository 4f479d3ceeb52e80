#pragma once
// The text of an INI file held in memory: read with Windows' rules, changed line by line,
// and turned back into text with every line that was not changed kept byte for byte.
// IniFile reads and writes files through it; it touches no file itself.
//
// Reading rules: a line whose first non-blank byte is '[' and that holds a ']' starts a
// section named by the trimmed text between them; a line whose first non-blank byte is ';'
// is a comment; any other line with an '=' is a key line, the key being the trimmed text
// before the first '=' and the value the trimmed text after it. Lines before the first
// section and lines of any other shape are ignored but kept. Names match without regard
// to ASCII case; sections of the same name count as one, and of a key given twice the
// first counts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextLines.h"

namespace platform {

class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view content);

    // The value as stored (trimmed), or nothing when the section or key is missing.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    // The value as a Windows program reads it: cut at a NUL byte and at 2047 characters.
    std::string read(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    std::vector<std::string> sectionLines(std::string_view section) const;
    bool hasSection(std::string_view section) const;

    // Each returns whether the text changed. Names and values that the file could not hold
    // (empty names, line breaks, NUL bytes, '=' in a key, ']' in a section, a key that
    // would read as a section or comment) throw std::invalid_argument.
    bool write(std::string_view section, std::string_view key, std::string_view value);
    bool eraseSection(std::string_view section);
    bool deleteKey(std::string_view section, std::string_view key);

    std::string text() const;

private:
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        std::string_view name;   // section or key name, trimmed; points into the line
        std::string_view value;  // key value, trimmed; points into the line
    };
    Parsed parse(std::size_t index) const;
    // Calls visit(index, parsed) for every key line inside the sections of that name.
    template <typename Visit>
    void forEachKeyIn(std::string_view section, Visit visit) const;

    // A UTF-8 byte order mark is kept apart, so that only the file's start can have one.
    bool byteOrderMark_ = false;
    std::vector<TextLine> lines_;
};

// Cuts a value read from an INI file as Windows does: at a NUL byte and at 2047 characters.
std::string cutIniValue(std::string_view value);

// Why a key cannot be written as it stands, or nothing when it can: it is empty once the
// blanks around it are dropped, holds "=", a line break or a NUL byte, or begins with "["
// or ";" (its line would read as a section or a comment).
std::optional<std::string> iniKeyProblem(std::string_view key);

// Whether two keys name the same key of a section: the blanks around them are not kept and
// letter case does not count.
bool sameIniKey(std::string_view a, std::string_view b);

}  // namespace platform
