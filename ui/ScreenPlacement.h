#pragma once
// Where a window goes: wholly on its screen's available area (the screen less the task bar
// and docks), centred there, as the programs' windows, dialogs and boxes all are.
class QScreen;
class QWidget;

namespace ui {

// The screen a window is shown on: its parent's, else the primary one.
QScreen* screenFor(const QWidget* window);

// Centres the window, as sized now (its frame included once the window system has given it
// one), on the available area of screenFor(window), and keeps its top left corner on that
// area where the window is larger than it.
void centreOnScreen(QWidget* window);

// Centres the window on its screen each time it is shown (after Qt's own placement, which
// centres a dialog on its parent).
void keepCentredOnScreen(QWidget* window);

}  // namespace ui
