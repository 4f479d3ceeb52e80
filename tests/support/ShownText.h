#pragma once
// Whether a box shows its whole text, checked on what it draws.
class QLineEdit;

namespace testing_support {

// True when the one-line box draws the same with its cursor at the start of its text as at
// the end: a text wider than the box scrolls when the cursor goes to its end.
bool showsWholeText(QLineEdit* box);

}  // namespace testing_support
