// Feeds arbitrary bytes to the registry key file reader, then sets random values and
// checks that they read back with their type and that other values stay as they were.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/AsciiText.h"
#include "platform/RegistryKeyFile.h"

using platform::RegistryKeyFile;

namespace {

// Aborting is how a broken rule becomes a crash that the fuzzer reports together with its input.
void check(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// "ab\0c" gives "ab"; without a NUL, find returns npos and substr keeps the whole text.
std::string beforeNul(const std::string& text) { return text.substr(0, text.find('\0')); }

// Two missing entries are the same, a missing and a present one are not. This is settled first
// because the fields can be compared only when both exist.
bool sameEntry(const std::optional<platform::RegistryEntry>& a, const std::optional<platform::RegistryEntry>& b) {
    if (!a || !b) return !a && !b;
    return a->isDword == b->isDword && a->text == b->text && a->dword == b->dword;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::string content = input.ConsumeRandomLengthString(1 << 16);
    RegistryKeyFile keyFile(content);
    check(keyFile.text() == content, "unchanged text comes back whole");
    // The whole content is given as one line, line breaks included; the result is dropped, since
    // the call only has to return.
    platform::parseRegistryLine(content);

    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
        bool asDword = input.ConsumeBool();
        std::string name = input.ConsumeRandomLengthString(64);
        std::string other = input.ConsumeRandomLengthString(64);
        // Taken before the write, as the state that an unrelated value must still have afterwards.
        auto otherBefore = keyFile.find(other);
        // Names are compared up to their first NUL and without ASCII case: "A\0x" and "a" are one
        // value, so a change to it is expected.
        bool otherIsSame = platform::equalsIgnoringAsciiCase(beforeNul(name), beforeNul(other));

        std::string quoted = platform::quoteRegistryText(name);
        // The same quoted text stands on both sides of the equals sign, so one line tests the
        // quoting of names and of values.
        auto line = platform::parseRegistryLine(quoted + "=" + quoted);
        check(line && line->first == beforeNul(name) && line->second.text == beforeNul(name), "quoting round trip");

        if (asDword) {
            auto value = input.ConsumeIntegral<std::uint32_t>();
            keyFile.setDword(name, value);
            auto entry = keyFile.find(name);
            check(entry && entry->isDword && entry->dword == value, "dword reads back");
        } else {
            std::string value = input.ConsumeRandomLengthString(512);
            keyFile.setString(name, value);
            auto entry = keyFile.find(name);
            check(entry && !entry->isDword && entry->text == beforeNul(value), "text reads back");
        }
        if (!otherIsSame) check(sameEntry(keyFile.find(other), otherBefore), "other values untouched");
        // A second reader built from the text shows that the value was written out with its type,
        // not just kept in memory.
        RegistryKeyFile reread(keyFile.text());
        check(sameEntry(reread.find(name), keyFile.find(name)), "value survives the text");
    }
    return 0;
}
