#pragma once
// Everything reachable from the keyboard, as users of the original platform expect.
class QMainWindow;
class QPushButton;
class QWidget;

namespace ui {

// F10, and Alt pressed and released alone, put the window's menu bar under the keyboard:
// its first item lit, arrows to move, Enter or Down to open, a letter for an item's
// mnemonic, Esc to leave. Alt with an item's letter opens that item directly.
void enableMenuBarKeys(QMainWindow* window);

// A flat push button draws no frame until the mouse is over it, and the default one always
// draws the frame that would show the focus: either would hide the keyboard focus. The
// button draws the style's focus rectangle over itself while it has the focus, as tool
// buttons and check boxes do.
void showFocus(QPushButton* button);

// The same for every push button of a window (made before this call).
void showFocusOnPushButtons(QWidget* window);

}  // namespace ui
