#pragma once
// The connection string box of the two setup dialogs. Only the builder ("..." beside it)
// changes the string, so the box is read-only: a typed string would be stored nowhere and
// the next run would still use the old one. It shows the string with its passwords masked
// from its start, in the box's own width (the dialogs keep their size: a longer string
// scrolls in the box), and its tooltip carries the whole string and says how to change it.
#include <QString>

#include <string>

class QLineEdit;

namespace ui {

// The tooltip's sentence on how to change the string.
inline constexpr const char* kConnectionStringBoxHint = "Change it with the \"...\" button beside this box.";

// Makes box read-only and gives it its tooltip; minimumWidth is the box's width.
void makeConnectionStringBox(QLineEdit* box, int minimumWidth);

// Shows the connection string, passwords masked, from its start; its tooltip carries it
// whole (toolTipLines). The text is set only when it differs from what is shown, so a change
// event means a changed string.
void showConnectionString(QLineEdit* box, const std::string& connectionString);

// A string as the tooltip shows it: a tooltip does not wrap, so a line ends after the first
// ";" past 60 characters; removing the line breaks gives the string back.
QString toolTipLines(const QString& text);

}  // namespace ui
