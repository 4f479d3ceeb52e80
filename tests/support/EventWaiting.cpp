/*
 * Polls a condition on the calling thread, handling Qt events and sleeping briefly between tries.
 */
#include "tests/support/EventWaiting.h"

#include <QElapsedTimer>
#include <QThread>

namespace testing_support {

bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (condition()) return true;
        // Tested after the condition, so a limit of 0 still allows one try.
        if (clock.elapsed() > milliseconds) return false;
        QThread::msleep(5);
    }
}

void handleEventsFor(int milliseconds) {
    waitUntil([] { return false; }, milliseconds);
}

}  // namespace testing_support
