/*
 * Tests widgets by what they draw, by where Tab moves the focus and by where they lie on the
 * screen. The drawing checks grab a widget in two states and compare the images, and the focus
 * checks send real key presses, so they change the window's focus as they run. The placement
 * checks share one helper for the screen's available area.
 */
#include "tests/support/OnScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdlib>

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

bool activate(QWidget* window) {
    window->show();
    window->raise();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

bool showsFocus(QAbstractButton* button) {
    // Reached with Tab, as a user reaches it: styles draw the focus only after the keyboard
    // has moved it, so a button that starts with the focus is left and reached again.
    if (button->hasFocus()) QTest::keyClick(button, Qt::Key_Tab);
    // The cap of 100 presses ends the search when Tab never reaches the button.
    for (int presses = 0; presses < 100 && !button->hasFocus(); ++presses) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : button->window(), Qt::Key_Tab);
    }
    if (!button->hasFocus()) return false;
    const QImage with = button->grab().toImage();
    QTest::keyClick(button, Qt::Key_Tab);
    // Tab left the focus where it was, so there is no unfocused picture to compare with.
    if (button->hasFocus()) return false;
    const QImage without = button->grab().toImage();
    return with != without;
}

std::vector<QAbstractButton*> focusableButtons(QWidget* window) {
    std::vector<QAbstractButton*> buttons;
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled() && (button->focusPolicy() & Qt::TabFocus))
            buttons.push_back(button);
    return buttons;
}

std::vector<std::string> tabOrder(QWidget* window, int count) {
    auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : std::string("<none>");
    };
    // The result holds count + 1 names, as the starting focus is listed before any key press.
    std::vector<std::string> names{focusName()};
    for (int i = 0; i < count; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        names.push_back(focusName());
    }
    return names;
}

}  // namespace testing_support

namespace testing_support {

namespace {

QRect availableAreaOf(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

}  // namespace

bool liesWhollyOnScreen(const QWidget* window) { return availableAreaOf(window).contains(window->frameGeometry()); }

bool centredOnScreen(const QWidget* window) {
    const QPoint offset = window->frameGeometry().center() - availableAreaOf(window).center();
    // QRect::center() is in whole pixels, so an odd remainder needs the tolerance: on a 1024 pixel
    // wide area starting at 0, a frame 401 wide has its centre at 511 or 512 when placed at 311 or
    // 312, against the area's 511, and both pass.
    return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
}

bool widgetOnScreen(const QWidget* widget) {
    const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return availableAreaOf(widget->window()).contains(global);
}

}  // namespace testing_support
