#pragma once
// The one 8-bit code page in which the programs' stored texts are kept: the settings files,
// the registry values and the connection settings are 8-bit strings written by sites whose
// own letters ("é", "ß", "ø") sit above 127 in that code page. Windows-1252 unless the
// environment variable CLOCKFERRY_CODEPAGE names another single-byte code page that iconv
// knows ("CP1250", "ISO-8859-2"); every byte has one character and every character the code
// page holds one byte, so a text shown and saved again keeps its bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The environment variable that names the code page.
inline constexpr const char* kCodePageVariable = "CLOCKFERRY_CODEPAGE";

class CodePage {
public:
    // Windows-1252 from its own table: no locale and no iconv needed. Its five unassigned
    // bytes (81, 8D, 8F, 90, 9D) stand for the control characters of the same number, as
    // Windows reads them, so they too come back as they were.
    static CodePage windows1252();

    // The single-byte code page iconv knows by that name, with US-ASCII as its lower half;
    // nothing for a name iconv does not know, a multi-byte encoding or one that moves ASCII.
    static std::optional<CodePage> named(const std::string& name);

    const std::string& name() const { return name_; }

    // Every byte as its character.
    std::u16string decode(std::string_view bytes) const;

    // The text in bytes; nothing when a character is not in the code page, whose position in
    // text is then put into refusedAt.
    std::optional<std::string> encode(std::u16string_view text, std::size_t* refusedAt = nullptr) const;

private:
    CodePage(std::string name, const char16_t (&characters)[256]);

    std::string name_;
    char16_t characters_[256] = {};
};

// The code page of this process: the one CLOCKFERRY_CODEPAGE names, or Windows-1252 when it
// is unset or empty. A name that is no usable code page gives nothing, and why in problem.
std::optional<CodePage> codePageFromEnvironment(std::string& problem);

// The process's code page, read once; Windows-1252 when the variable names none (the
// programs refuse to start then, see codePageFromEnvironment).
const CodePage& processCodePage();

}  // namespace platform
