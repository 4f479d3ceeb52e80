// Feeds arbitrary bytes to the INI reader, then applies random changes and checks what
// must hold whatever the file looked like: text comes back byte for byte when nothing
// changed, a written value reads back, and other sections are not disturbed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/AsciiText.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"

using platform::IniDocument;

namespace {

// Aborting makes the fuzzer report the current input as a crash. Unlike assert, this also works in
// builds that define NDEBUG.
void check(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Text that is no number is no failure. The numbers are compared rather than the texts, so a
// spelling that to_string would not produce is accepted.
void checkInteger(const std::string& text) {
    std::int64_t value = 0;
    if (!platform::parseIniInteger(text, value)) return;
    std::int64_t again = 0;
    check(platform::parseIniInteger(std::to_string(value), again) && again == value, "integer round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // At most 65536 bytes become the file's text; what is left of the input drives the steps
    // below.
    std::string content = input.ConsumeRandomLengthString(1 << 16);
    IniDocument document(content);
    check(document.text() == content, "unchanged text comes back whole");

    // At most eight steps keep a run short, and no step starts once the input is used up.
    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
        int op = input.ConsumeIntegralInRange(0, 3);
        std::string section = input.ConsumeRandomLengthString(32);
        std::string key = input.ConsumeRandomLengthString(32);
        std::string value = input.ConsumeRandomLengthString(3000);
        std::string other = input.ConsumeRandomLengthString(32);
        // Names that differ only in outer blanks or ASCII case count as one section: " Data " and
        // "data" must not be checked as two.
        bool otherIsSame =
            platform::equalsIgnoringAsciiCase(platform::trimAsciiBlanks(other), platform::trimAsciiBlanks(section));
        // Taken before the change; read afterwards, it would compare the document with itself.
        auto otherBefore = document.sectionLines(other);

        // The results are dropped: these reads only have to cope with arbitrary names.
        document.read(section, key, "default");
        document.sectionLines(section);
        checkInteger(value);

        try {
            switch (op) {
                // Two of the four numbers write, so writing is tried more often than either kind
                // of removal.
                case 0:
                case 1:
                    document.write(section, key, value);
                    check(document.find(section, key) == std::string(platform::trimAsciiBlanks(value)),
                          "written value reads back");
                    // Parsing the text again shows that the change reached the text and not just
                    // the object in memory.
                    check(IniDocument(document.text()).find(section, key) == document.find(section, key),
                          "written value survives the text");
                    check(document.hasSection(section), "written section exists");
                    break;
                case 2:
                    document.eraseSection(section);
                    check(!document.hasSection(section), "erased section is gone");
                    break;
                case 3:
                    document.deleteKey(section, key);
                    check(!document.find(section, key), "deleted key is gone");
                    break;
            }
        } catch (const std::invalid_argument&) {
            // A name or value that an INI line cannot hold is refused before any change.
        }
        // From here on the checks stand outside the try, so they must hold after a refused
        // operation as well.
        std::string value2 = document.read(section, key, "");
        check(value2.size() <= platform::kIniMaxValueLength, "values read are cut");
        if (!otherIsSame) check(document.sectionLines(other) == otherBefore, "other sections untouched");
        check(IniDocument(document.text()).text() == document.text(), "text is stable");
    }
    return 0;
}
