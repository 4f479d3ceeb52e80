#pragma once
// Brings a termination request (SIGTERM, SIGINT, SIGHUP, caught by platform/Termination)
// into the event loop as a Qt signal, so that a window can end the program cleanly: a run
// in progress first ends as an early end, then the window closes for good.
#include <QObject>

class QSocketNotifier;

namespace ui {

class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    // Catches the signals (platform::catchTerminationSignals) and watches for them.
    explicit TerminationWatcher(QObject* parent = nullptr);

signals:
    void terminationRequested(int signal);

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ui
