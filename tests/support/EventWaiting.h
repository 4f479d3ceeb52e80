#pragma once
// Waiting in widget tests, where the windows run their own event handling: for a condition
// while Qt's events are handled, and for a modal widget that a handler shows with exec(),
// so that the test acts on it as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testing_support {

// Handles events until the condition holds; false when it did not within the time.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000);

// Handles events for a while (for timers that must tick, or must not).
void handleEventsFor(int milliseconds);

// Schedules an action that waits for the modal widget of type T to be shown, then acts on
// it (fills it, presses its button). Should no such widget show up within the time limit,
// the test fails and every modal widget is closed, so that a test never hangs.
template <class T>
void whenShown(std::function<void(T*)> action, int attemptsLeft = 500) {
    QTimer::singleShot(10, [action = std::move(action), attemptsLeft] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* wanted = qobject_cast<T*>(widget); wanted && wanted->isVisible()) {
                action(wanted);
                return;
            }
        }
        if (attemptsLeft > 0) {
            whenShown<T>(action, attemptsLeft - 1);
            return;
        }
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
        while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
}

}  // namespace testing_support
