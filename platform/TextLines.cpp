/*
 * Splits text into lines that keep their own breaks, and joins them back to the same bytes. Empty
 * content gives no lines, and a final LF adds no empty line.
 */
#include "platform/TextLines.h"

namespace platform {

std::vector<TextLine> splitTextLines(std::string_view content) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t lf = content.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({std::string(content.substr(start)), std::string()});
            break;
        }
        std::size_t end = lf;
        // For "a\r\nb" the LF is at 2 and the CR at 1, so end drops to 1 and the text is "a". A CR
        // elsewhere stays in the text.
        bool crlf = end > start && content[end - 1] == '\r';
        if (crlf) --end;
        lines.push_back({std::string(content.substr(start, end - start)), crlf ? "\r\n" : "\n"});
        start = lf + 1;
    }
    return lines;
}

std::string lineEndingOf(const std::vector<TextLine>& lines, std::string_view fallback) {
    for (const auto& line : lines)
        if (!line.ending.empty()) return line.ending;
    return std::string(fallback);
}

std::string joinTextLines(const std::vector<TextLine>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.text.size() + line.ending.size();
    std::string content;
    content.reserve(size);
    for (const auto& line : lines) {
        content += line.text;
        content += line.ending;
    }
    return content;
}

void insertTextLine(std::vector<TextLine>& lines, std::size_t position, std::string text, const std::string& ending) {
    if (position > lines.size()) position = lines.size();
    // Without a break here, a line added after an unterminated last line would run into it when
    // joined.
    if (position > 0 && lines[position - 1].ending.empty()) lines[position - 1].ending = ending;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(position), TextLine{std::move(text), ending});
}

}  // namespace platform
