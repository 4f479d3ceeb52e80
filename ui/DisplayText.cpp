/*
 * Turns bytes into QStrings and back. Text for reading is tried as UTF-8 first and falls back to
 * the code page; text for editing goes through the code page both ways, and a character it cannot
 * hold ends the conversion with TextRefused.
 */
#include "ui/DisplayText.h"

#include "platform/CodePage.h"

#include <QStringDecoder>

namespace ui {

namespace {

bool wellFormedUtf8(const std::string& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call, so a text ending in a lone byte E9 goes to the code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !utf8.hasError();
}

}  // namespace

QString readableText(const std::string& bytes) {
    if (wellFormedUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return fromBytes(bytes);
}

QString displayText(const std::string& bytes) {
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // "A\rB\r\nC" becomes "A\nB\r\nC"; a carriage return as the last byte is replaced too.
        if (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
            lines.push_back('\n');
        } else {
            lines.push_back(c);
        }
    }
    return readableText(lines);
}

QString fromBytes(const std::string& bytes) {
    return QString::fromStdU16String(platform::processCodePage().decode(bytes));
}

std::string toBytes(const QString& text, const std::string& field) {
    std::size_t refusedAt = 0;
    auto bytes = platform::processCodePage().encode(text.toStdU16String(), &refusedAt);
    if (!bytes) throw TextRefused(refusalText(field, static_cast<qsizetype>(refusedAt)));
    return *bytes;
}

std::string refusalText(const std::string& field, qsizetype position) {
    // Position counts from 0 and the message from 1.
    return "\"" + field + "\" holds a character that the code page " + platform::processCodePage().name() +
           " cannot store (character " + std::to_string(position + 1) + "); type it with that code page's letters.";
}

}  // namespace ui
