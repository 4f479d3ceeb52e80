#pragma once
// The flat picture buttons of Rostermill's windows ("&Merge", "&Save", "&Cancel"...): a
// tool button that shows its picture beside its caption and draws no frame until the
// mouse is over it.
#include <QStyle>
#include <QToolButton>

namespace rostermill {

QToolButton* makeFlatButton(QWidget* parent, const QString& caption, QStyle::StandardPixmap glyph);

}  // namespace rostermill
