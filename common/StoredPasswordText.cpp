/*
 * Turns a scrambled password into text its store can hold, and back. The two writers differ only
 * in which bytes force the escaped form; passwordFromStoredText reverses both by looking for the
 * marker, so it need not know which store the text came from.
 */
#include "common/StoredPasswordText.h"

#include "platform/AsciiText.h"

namespace common {

namespace {

std::string escaped(const std::string& scrambled) {
    std::string text(kEscapedPasswordMarker);
    text.reserve(text.size() + 2 * scrambled.size());
    for (char c : scrambled) platform::appendHexByte(text, static_cast<unsigned char>(c));
    return text;
}

bool startsWithMarker(const std::string& text) { return text.starts_with(kEscapedPasswordMarker); }

}  // namespace

std::string passwordForConnectionFile(const std::string& scrambled) {
    // The length 3 is needed: taken as a C string, the literal would end at its leading NUL and
    // match nothing.
    bool lineCannotHoldIt = scrambled.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos ||
                            platform::trimAsciiBlanks(scrambled).size() != scrambled.size();
    return lineCannotHoldIt || startsWithMarker(scrambled) ? escaped(scrambled) : scrambled;
}

std::string passwordForRegistry(const std::string& scrambled) {
    bool valueCannotHoldIt = scrambled.find('\0') != std::string::npos;
    return valueCannotHoldIt || startsWithMarker(scrambled) ? escaped(scrambled) : scrambled;
}

std::string passwordFromStoredText(const std::string& stored) {
    if (!startsWithMarker(stored)) return stored;
    std::string_view digits = std::string_view(stored).substr(kEscapedPasswordMarker.size());
    // Anything but whole pairs of digits after the marker is taken as a plain password: "~hex:41"
    // gives "A", while "~hex:4" comes back unchanged.
    if (digits.size() % 2 != 0) return stored;
    std::string scrambled;
    scrambled.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        int high = platform::hexDigitValue(digits[i]);
        int low = platform::hexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0) return stored;
        scrambled += static_cast<char>(high * 16 + low);
    }
    return scrambled;
}

}  // namespace common
