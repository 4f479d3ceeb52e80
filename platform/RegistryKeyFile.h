#pragma once
// The text of one registry key file held in memory, one value a line:
//   "name"="text"            \\ \" and \xHH escapes; every other byte as it is
//   "name"=dword:0000002a    eight lower-case hex digits (fewer, or upper case, are read too)
// Lines of any other shape are ignored and kept as they are. Value names match without
// regard to ASCII case, and of a name given twice the first counts. Registry touches the
// files; this only reads and changes text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextLines.h"

namespace platform {

struct RegistryEntry {
    bool isDword = false;
    std::string text;
    std::uint32_t dword = 0;
};

class RegistryKeyFile {
public:
    RegistryKeyFile() = default;
    explicit RegistryKeyFile(std::string_view content);

    std::optional<RegistryEntry> find(std::string_view name) const;
    // The number (from 1) of the first line that starts as a value line of this name
    // ("name"=) but cannot be read as one, such as a hand-written "srv\SQLEXPRESS" whose
    // lone backslash is no escape; nothing when there is none. Such a line is ignored by
    // find(), so a reader that finds no value can say why.
    std::optional<std::size_t> unreadableLineNaming(std::string_view name) const;

    // Each returns whether the text changed. A NUL byte ends a name or text, as a Windows
    // string ends there; everything before it is kept.
    bool setString(std::string_view name, std::string_view value);
    bool setDword(std::string_view name, std::uint32_t value);

    std::string text() const { return joinTextLines(lines_); }

private:
    bool setLine(std::string_view name, const std::string& valueText);

    std::vector<TextLine> lines_;
};

// "text" with the escapes above.
std::string quoteRegistryText(std::string_view text);
// One line parsed; nothing when the line is not a value line.
std::optional<std::pair<std::string, RegistryEntry>> parseRegistryLine(std::string_view line);

}  // namespace platform
