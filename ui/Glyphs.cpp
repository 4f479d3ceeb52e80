/*
 * Sets a button's icon from its own style, or copies icon and icon size from another button.
 */
#include "ui/Glyphs.h"

#include <QAbstractButton>

namespace ui {

void setStandardGlyph(QAbstractButton* button, QStyle::StandardPixmap which) {
    button->setIcon(button->style()->standardIcon(which, nullptr, button));
}

void copyGlyph(const QAbstractButton* from, QAbstractButton* to) {
    to->setIcon(from->icon());
    to->setIconSize(from->iconSize());
}

}  // namespace ui
