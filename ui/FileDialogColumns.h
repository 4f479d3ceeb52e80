#pragma once
// A file chooser whose Size, Type and Date Modified columns show whole: Qt's own gives them
// a fixed width that cuts "Date Modified" and longer file types short.
class QFileDialog;

namespace ui {

// The detail view, the name column taking what the others leave, the others as wide as
// their texts; the dialog wide enough for that where its screen allows, and centred there.
void showColumnsWhole(QFileDialog* dialog);

}  // namespace ui
