/*
 * Shifts each password byte by the key byte at its position, down to scramble and up to restore,
 * so the length never changes. The default password is handed out already scrambled, like a stored
 * one.
 */
#include "common/PasswordScrambler.h"

#include "common/BuildSettings.h"

namespace common {

namespace {

constexpr std::array<std::uint8_t, kScrambleKeyLength> kKey{CLOCKFERRY_SCRAMBLE_KEY};

// A zero byte would leave its character unshifted. It also catches a key list that is too short,
// since the array fills up with zeros.
constexpr bool keyIsValid() {
    for (auto byte : kKey) {
        if (byte == 0) return false;
    }
    return true;
}
static_assert(keyIsValid(), "SCRAMBLE_KEY must hold 47 non-zero byte values");

// Past the 47th character the key starts again at its first byte, so that passwords of
// any length scramble and unscramble exactly; up to 47 characters nothing changes.
std::uint8_t keyAt(std::size_t position) { return kKey[position % kScrambleKeyLength]; }

}  // namespace

const std::array<std::uint8_t, kScrambleKeyLength>& scrambleKey() { return kKey; }

std::string scramblePassword(const std::string& plain) {
    std::string result(plain.size(), '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The cast back to char wraps modulo 256: with a key byte of 10, 5 becomes 251, and adding
        // 10 gives 261, again 5.
        result[i] = static_cast<char>(static_cast<std::uint8_t>(plain[i]) - keyAt(i));
    }
    return result;
}

std::string unscramblePassword(const std::string& scrambled) {
    std::string result(scrambled.size(), '\0');
    for (std::size_t i = 0; i < scrambled.size(); ++i) {
        result[i] = static_cast<char>(static_cast<std::uint8_t>(scrambled[i]) + keyAt(i));
    }
    return result;
}

const std::string& defaultPassword() {
    static const std::string value = [] {
        // The closing 0 keeps the array from being empty when no bytes are configured; a size of 1
        // then means unset.
        static constexpr unsigned char configured[] = {CLOCKFERRY_DEFAULT_PASSWORD_BYTES 0};
        if (sizeof(configured) > 1) {
            // The explicit length keeps zero bytes, which arise where a character equals its key
            // byte.
            return std::string(reinterpret_cast<const char*>(configured), sizeof(configured) - 1);
        }
        return scramblePassword("masterkey");
    }();
    return value;
}

}  // namespace common
