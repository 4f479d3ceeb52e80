/*
 * Builds a captioned tool button with a 24 by 24 picture; the parent widget owns it, and the
 * caller places and connects it.
 */
#include "rostermill/windows/FlatButton.h"

#include "ui/Glyphs.h"

namespace rostermill {

QToolButton* makeFlatButton(QWidget* parent, const QString& caption, QStyle::StandardPixmap glyph) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(24, 24));
    ui::setStandardGlyph(button, glyph);
    return button;
}

}  // namespace rostermill
