#pragma once
// INI files with the semantics the programs were written against: names match without
// regard to case, keys keep their place when rewritten, values read are cut at 2047
// characters, and every write replaces the whole file atomically. Each call reads the
// file afresh; nothing is cached, so two handlers never see stale settings.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A write that failed; the message names the file and the system's reason.
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that exists but cannot be read (for example no read permission).
class IniReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kIniMaxValueLength = 2047;

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // Missing file, section or key: the default. Present but empty: empty text. Readers
    // throw IniReadError when the file exists but cannot be read.
    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The same without the 2047-character cut, for a value a run depends on whole (a list
    // that grows with the site): what a program writes, it reads back entire.
    std::string readWholeString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Decimal, optionally signed, or hexadecimal after 0x / 0X; anything else is the default.
    std::int64_t readInteger(std::string_view section, std::string_view key, std::int64_t defaultValue) const;
    // Any integer other than 0 is true; text that is not an integer is the default.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // The section's lines as key "=" value, in file order (empty when the section is missing).
    std::vector<std::string> readSectionLines(std::string_view section) const;
    bool sectionExists(std::string_view section) const;
    // Whether the key is there, even with an empty value: a reader that must tell a stored
    // value from a default asks this.
    bool keyExists(std::string_view section, std::string_view key) const;
    // Whether writeString with these arguments would change the file (and so write it): for
    // a dry run that must tell whether the real one will need to write.
    bool writeWouldChange(std::string_view section, std::string_view key, std::string_view value) const;

    // Writes throw IniWriteError when the file cannot be read or replaced, and when a name
    // or value cannot be held by an INI line (empty name, line break or NUL byte, '=' in a
    // key, ']' in a section). A change that leaves the text as it was writes nothing, as on
    // Windows. Lines written use the file's own line break; a new file gets CRLF.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int64_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
    void eraseSection(std::string_view section);
    // eraseSection followed by a writeString for each entry, done as one atomic write: a
    // section rewritten this way is never seen half-written, and costs one disk sync.
    void replaceSection(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries);
    void deleteKey(std::string_view section, std::string_view key);

private:
    std::string path_;
};

// Parses an INI integer as readInteger does; false when the text is not an integer.
bool parseIniInteger(std::string_view text, std::int64_t& value);

}  // namespace platform
