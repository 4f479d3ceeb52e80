#pragma once
// What a window shows, checked on what it draws, and the keyboard focus as a user has it.
#include <string>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace testing_support {

// True when the one-line box draws the same with its cursor at the start of its text as at
// the end: a text wider than the box scrolls when the cursor goes to its end.
bool showsWholeText(QLineEdit* box);

// Makes the window the active one, as a click on it would, so that the keyboard focus and
// key presses reach its widgets; false when it did not become active.
bool activate(QWidget* window);

// True when the button draws otherwise with the keyboard focus, reached with Tab, than
// once Tab has taken the focus on. The window must be active.
bool showsFocus(QAbstractButton* button);

// The window's buttons that the keyboard can reach: on screen, enabled and taking the focus.
std::vector<QAbstractButton*> focusableButtons(QWidget* window);

// The object names of the widgets that have the keyboard focus, first as the window stands,
// then after each of count presses of Tab. The window must be active.
std::vector<std::string> tabOrder(QWidget* window, int count);

}  // namespace testing_support

namespace testing_support {

// True when the window (its frame) lies wholly on the available area of its screen.
bool liesWhollyOnScreen(const QWidget* window);

// True when the window is centred on the available area of its screen, to a pixel.
bool centredOnScreen(const QWidget* window);

// True when the widget, inside its window, lies wholly on that screen's available area.
bool widgetOnScreen(const QWidget* widget);

}  // namespace testing_support
