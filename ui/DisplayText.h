#pragma once
// Lower layers hand 8-bit byte strings to the windows; the windows decode them as UTF-8 for
// display only. A lone carriage return inside a message ("...Finished ***\rExported : 5")
// is meant to start a new line, which Qt only does for a line feed, so it is turned into one
// here and nowhere else: the bytes a window was given stay as they were.
#include <QString>

#include <string>

namespace ui {

// For labels, message boxes and tooltips: UTF-8 decoded, and every carriage return that is
// not followed by a line feed turned into a line feed ("\r\n" stays one line break).
QString displayText(const std::string& bytes);

// For edit boxes: UTF-8 decoded, nothing else changed.
QString fromBytes(const std::string& bytes);

// What the user typed, back to the 8-bit form the lower layers take (UTF-8).
std::string toBytes(const QString& text);

}  // namespace ui
