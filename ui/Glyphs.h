#pragma once
// Pictures for the flat buttons. The programs have no bitmaps of their own; a button takes a
// standard picture of the current style, and a button may take another's picture, as the
// Cancel button takes the Close picture from its hidden twin after the first run.
#include <QStyle>

class QAbstractButton;

namespace ui {

// Gives button the style's standard picture.
void setStandardGlyph(QAbstractButton* button, QStyle::StandardPixmap which);

// Gives to the picture (and picture size) of from.
void copyGlyph(const QAbstractButton* from, QAbstractButton* to);

}  // namespace ui
