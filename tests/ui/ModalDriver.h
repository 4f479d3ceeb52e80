#pragma once
// For the few places that must go through a real exec(): schedules an action that waits for
// the modal widget of type T to be shown, then acts on it (fills it, presses its button).
// Should no such widget show up within the time limit, the test fails and every modal widget
// is closed, so that a test never hangs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ui_test {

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

}  // namespace ui_test
