/*
 * A socket notifier on the wake descriptor turns a caught signal into a Qt signal, emitted from
 * the event loop.
 */
#include "ui/TerminationWatcher.h"

#include "platform/Termination.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

namespace ui {

TerminationWatcher::TerminationWatcher(QObject* parent) : QObject(parent) {
    platform::catchTerminationSignals();
    const int descriptor = platform::terminationWakeDescriptor();
    if (descriptor < 0) return;
    notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // Undrained wakeups would keep the descriptor readable and fire the notifier again and
        // again.
        platform::drainTerminationWakeups();
        if (platform::terminationRequested()) emit terminationRequested(platform::terminationSignal());
    });
}

void dismissModalWidgets() {
    while (QWidget* modal = QApplication::activeModalWidget())
        if (!modal->close()) return;
}

}  // namespace ui
