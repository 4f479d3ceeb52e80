#pragma once
// The connection string box of the two setup dialogs. Only the builder ("..." beside it)
// changes the string, so the box is read-only: a typed string would be stored nowhere and
// the next run would still use the old one. It shows the string with its passwords masked,
// wide enough to show it whole where the screen allows, and its tooltip says how to change it.
#include <string>

class QLineEdit;

namespace ui {

// The tooltip's sentence on how to change the string.
inline constexpr const char* kConnectionStringBoxHint = "Change it with the \"...\" button beside this box.";

// Makes box read-only and gives it its tooltip; minimumWidth is the box's width for a short
// or empty string.
void makeConnectionStringBox(QLineEdit* box, int minimumWidth);

// Shows the connection string, passwords masked, from its start; the box widens to show it
// whole (up to what its screen allows) and its tooltip carries it too. The text is set only
// when it differs from what is shown, so a change event means a changed string.
void showConnectionString(QLineEdit* box, const std::string& connectionString);

}  // namespace ui
