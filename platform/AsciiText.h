#pragma once
// Byte-string helpers for names that match as Windows matches them: letters A to Z equal
// their lower-case forms, every other byte only itself, whatever the locale says.
#include <string>
#include <string_view>

namespace platform {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only a to z become A to Z; every other byte stays, so accented letters of any 8-bit code
// page keep their case.
inline std::string upperCaseAscii(std::string text) {
    for (char& c : text) c = asciiUpper(c);
    return text;
}

inline std::string lowerCaseAscii(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// The value of a hexadecimal digit (either letter case), -1 for any other byte.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends a byte as two lower-case hexadecimal digits.
inline void appendHexByte(std::string& text, unsigned char byte) {
    static constexpr char digits[] = "0123456789abcdef";
    text += digits[byte >> 4];
    text += digits[byte & 0xf];
}

// A text read from a file or a peer, made safe to print: control bytes (0 to 31 and 127) become
// "\xNN", so that a planted escape sequence cannot drive the terminal or forge a log line.
// Bytes from 128 up stay: they are a site's own 8-bit letters.
inline std::string escapeControlCharacters(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            escaped += "\\x";
            appendHexByte(escaped, byte);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

constexpr bool isAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

constexpr std::string_view trimAsciiBlanks(std::string_view text) {
    while (!text.empty() && isAsciiBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace platform
