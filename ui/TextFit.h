#pragma once
// Sizing that keeps a text whole on screen.
#include <QString>

class QFontMetrics;
class QLineEdit;

namespace ui {

// Gives a one-line box the smallest width at which its whole text shows without scrolling,
// never more than fits on its screen beside a window's other fields (a longer text scrolls
// there, and the box's tooltip should carry it). The box's layout and window are to be sized
// again afterwards.
void widenToShow(QLineEdit* box, int minimumWidth);

// The text with each line longer than width pixels broken at blanks (a blank where a line
// is broken gives way to the line break). A word longer than width keeps a line of its own,
// so that a path or a connection string stays whole, as long as it fits in widest pixels; a
// longer one is broken after its "/" or "\" (a path at its folders), and a part with none
// that is still longer than widest wherever widest ends, so that every character shows.
QString breakAtBlanks(const QString& text, const QFontMetrics& metrics, int width, int widest);

}  // namespace ui
