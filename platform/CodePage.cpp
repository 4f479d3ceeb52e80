#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// 80 to 9F of Windows-1252; every other byte is the character of the same number.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t kUnassigned = 0xFFFD;

class Iconv {
public:
    explicit Iconv(const std::string& from) : handle_(iconv_open("UTF-16LE", from.c_str())) {}
    ~Iconv() {
        if (ok()) iconv_close(handle_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    enum class Result { Character, Unassigned, PartOfLonger };

    // One byte alone, converted from the start state.
    Result convert(unsigned char byte, char16_t& character) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(byte)};
        char out[8] = {};
        char* inPointer = in;
        char* outPointer = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        const std::size_t done = iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft);
        if (done == static_cast<std::size_t>(-1)) return errno == EINVAL ? Result::PartOfLonger : Result::Unassigned;
        // A byte that stands for more than one character (a letter and its accent) cannot
        // come back from a typed text as one byte.
        if (sizeof out - outLeft != 2) return Result::Unassigned;
        character = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
        return Result::Character;
    }

private:
    iconv_t handle_;
};

}  // namespace

CodePage::CodePage(std::string name, const char16_t (&characters)[256]) : name_(std::move(name)) {
    for (int i = 0; i < 256; ++i) characters_[i] = characters[i];
}

CodePage CodePage::windows1252() {
    char16_t characters[256];
    for (int i = 0; i < 256; ++i) characters[i] = static_cast<char16_t>(i);
    for (int i = 0; i < 32; ++i) characters[0x80 + i] = kWindows1252High[i];
    return CodePage("Windows-1252", characters);
}

std::optional<CodePage> CodePage::named(const std::string& name) {
    // iconv takes an empty name for the locale's own encoding, which is no name at all here.
    if (name.empty()) return std::nullopt;
    Iconv converter(name);
    if (!converter.ok()) return std::nullopt;
    char16_t characters[256];
    for (int byte = 0; byte < 256; ++byte) {
        char16_t character = kUnassigned;
        switch (converter.convert(static_cast<unsigned char>(byte), character)) {
            case Iconv::Result::PartOfLonger: return std::nullopt;
            case Iconv::Result::Unassigned: character = kUnassigned; break;
            case Iconv::Result::Character: break;
        }
        if (byte < 0x80 && character != byte) return std::nullopt;
        characters[byte] = character;
    }
    // A byte the code page leaves unassigned stands for the character of its own number
    // where no other byte has it, so that it too comes back unchanged after an edit.
    for (int byte = 0x80; byte < 256; ++byte) {
        if (characters[byte] != kUnassigned) continue;
        bool taken = false;
        for (char16_t other : characters) taken = taken || other == byte;
        if (!taken) characters[byte] = static_cast<char16_t>(byte);
    }
    return CodePage(name, characters);
}

std::u16string CodePage::decode(std::string_view bytes) const {
    std::u16string text;
    text.reserve(bytes.size());
    for (char byte : bytes) text.push_back(characters_[static_cast<unsigned char>(byte)]);
    return text;
}

std::optional<std::string> CodePage::encode(std::u16string_view text, std::size_t* refusedAt) const {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t character = text[i];
        // ASCII is the same in every code page taken; the rest is looked up.
        int found = character < 0x80 ? character : -1;
        for (int byte = 0x80; found < 0 && byte < 256; ++byte)
            if (characters_[byte] == character && character != kUnassigned) found = byte;
        if (found < 0) {
            if (refusedAt) *refusedAt = i;
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(found));
    }
    return bytes;
}

std::optional<CodePage> codePageFromEnvironment(std::string& problem) {
    const char* name = std::getenv(kCodePageVariable);
    if (!name || !*name) return CodePage::windows1252();
    if (auto named = CodePage::named(name)) return named;
    problem = std::string(kCodePageVariable) + " names \"" + name +
              "\", which is no single-byte code page with ASCII as its lower half that iconv knows "
              "(for example CP1252, CP1250, ISO-8859-15); unset it for Windows-1252";
    return std::nullopt;
}

const CodePage& processCodePage() {
    static const CodePage codePage = [] {
        std::string problem;
        auto found = codePageFromEnvironment(problem);
        return found ? *found : CodePage::windows1252();
    }();
    return codePage;
}

}  // namespace platform
