#pragma once
// The one bridge between the 8-bit texts of the lower layers and the windows' QStrings. The
// settings, the registry and BioStar's rows hold texts in the programs' code page
// (platform/CodePage.h: Windows-1252 unless CLOCKFERRY_CODEPAGE names another); edit boxes
// and lists show them, and store what was typed, through that code page alone. Messages also
// carry the system's own texts (file names, driver messages), which on this platform are
// UTF-8, so a message is read as UTF-8 where its bytes are well-formed UTF-8 and through the
// code page where they are not.
//
// A lone carriage return inside a message ("...Finished ***\rExported : 5") is meant to start
// a new line, which Qt only does for a line feed, so it is turned into one here and nowhere
// else: the bytes a window was given stay as they were.
#include <QString>

#include <stdexcept>
#include <string>

namespace ui {

// For labels, message boxes, logs and tooltips: UTF-8 where well-formed, else the code page,
// and every carriage return that is not followed by a line feed turned into a line feed
// ("\r\n" stays one line break).
QString displayText(const std::string& bytes);

// A stored text for an edit box: through the code page, nothing else changed.
QString fromBytes(const std::string& bytes);

// A name BioStar gave, shown in a list and never edited (a department, an event kind): a
// BioStar reached through a UTF-8 driver gives UTF-8, one on an 8-bit character set the code
// page's bytes, so UTF-8 where well-formed, else the code page. The list keeps the bytes.
QString readableText(const std::string& bytes);

// A text the code page cannot hold, refused where it was to be stored; what() names the
// field, never the text (which may be a password).
class TextRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the user typed into the field named field, in the code page; TextRefused when a
// character is not in it.
std::string toBytes(const QString& text, const std::string& field);

// The refusal's text for a field whose character at position (from 0) the code page cannot
// hold.
std::string refusalText(const std::string& field, qsizetype position);

}  // namespace ui
