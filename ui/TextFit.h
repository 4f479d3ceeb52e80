#pragma once
// Sizing that keeps a text whole on screen.
class QLineEdit;

namespace ui {

// Gives a one-line box the smallest width at which its whole text shows without scrolling,
// never more than fits on its screen beside a window's other fields (a longer text scrolls
// there, and the box's tooltip should carry it). The box's layout and window are to be sized
// again afterwards.
void widenToShow(QLineEdit* box, int minimumWidth);

}  // namespace ui
