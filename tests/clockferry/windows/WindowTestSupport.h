#pragma once
// Helpers for tests of windows that run their own event handling: waiting for a condition
// while Qt's events are handled, and acting on a dialog that a handler shows with exec().
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace window_tests {

// Handles events until the condition holds; false when it did not within the time.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Handles events for a while (for timers that must tick, or must not).
inline void handleEventsFor(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

// As soon as a dialog of type T is visible (shown by a handler's exec()), act on it, as a
// user would. The watch ends with the first dialog found.
template <class T>
void whenDialogShows(std::function<void(T&)> act) {
    auto* watch = new QTimer;
    watch->setInterval(10);
    QObject::connect(watch, &QTimer::timeout, [watch, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible()) {
                watch->stop();
                watch->deleteLater();
                act(*dialog);
                return;
            }
        }
    });
    watch->start();
}

}  // namespace window_tests
