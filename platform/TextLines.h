#pragma once
// A text file as its lines, each with the line break it had, so that a file can be changed
// line by line and written back with every untouched line exactly as it was.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TextLine {
    std::string text;    // without the line break
    std::string ending;  // "\n", "\r\n", or empty for a last line without one
};

// Splits at every LF; a CR right before the LF belongs to the line break.
std::vector<TextLine> splitTextLines(std::string_view content);

// The line break of the file's first line that has one, or the fallback.
std::string lineEndingOf(const std::vector<TextLine>& lines, std::string_view fallback);

std::string joinTextLines(const std::vector<TextLine>& lines);

// Inserts a line before position; the line before it gets a line break if it lacked one.
void insertTextLine(std::vector<TextLine>& lines, std::size_t position, std::string text, const std::string& ending);

}  // namespace platform
