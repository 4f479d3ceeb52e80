/*
 * Grabs the box as an image with the cursor first at the start and then at the end of its text,
 * puts the cursor back and compares the two pictures.
 */
#include "tests/support/ShownText.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>

namespace testing_support {

bool showsWholeText(QLineEdit* box) {
    const int kept = box->cursorPosition();
    box->setCursorPosition(0);
    const QImage atStart = box->grab().toImage();
    box->setCursorPosition(static_cast<int>(box->text().size()));
    const QImage atEnd = box->grab().toImage();
    box->setCursorPosition(kept);
    return atStart == atEnd;
}

}  // namespace testing_support
