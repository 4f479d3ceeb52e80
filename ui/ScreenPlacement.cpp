#include "ui/ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ui {

QScreen* screenFor(const QWidget* window) {
    if (const QWidget* parent = window->parentWidget())
        if (QScreen* screen = parent->window()->screen()) return screen;
    return QGuiApplication::primaryScreen();
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = screenFor(window);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame the window system adds around the client area (title bar, borders), known
    // only once it has shown the window; before that the frame is taken as the client area.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins around(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                          frame.bottom() - client.bottom());
    const QSize whole = window->size().grownBy(around);
    QRect placed(QPoint(0, 0), whole);
    placed.moveCenter(area.center());
    placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - whole.width())));
    placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - whole.height())));
    // move() places the frame's top left corner for a top-level window.
    window->move(placed.topLeft());
}

namespace {

class CentringOnShow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) centreOnScreen(static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

void keepCentredOnScreen(QWidget* window) { window->installEventFilter(new CentringOnShow(window)); }

}  // namespace ui
