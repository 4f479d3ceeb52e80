#include "ui/TextFit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace ui {

namespace {

// What a window may give one field: most of the screen, the rest for labels and buttons.
constexpr int kRoomForTheRest = 320;

int screenWidthOf(const QWidget* widget) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

}  // namespace

void widenToShow(QLineEdit* box, int minimumWidth) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = QRect(0, 0, 1000, box->sizeHint().height());
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    // What the frame, the margins and the cursor take of the box's width.
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    const int around = option.rect.width() - contents.width() + margins.left() + margins.right() + 2 * 2 + 2;
    const int needed = box->fontMetrics().horizontalAdvance(box->text()) + around;
    const int most = std::max(minimumWidth, screenWidthOf(box) - kRoomForTheRest);
    box->setMinimumWidth(std::clamp(needed, minimumWidth, most));
}

}  // namespace ui
