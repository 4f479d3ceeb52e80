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

// Closes every box or dialog waiting for an answer as if it were dismissed (a question takes
// its safe answer), so that nothing holds the program open once it is asked to end. Stops at
// one that refuses to close.
void dismissModalWidgets();

}  // namespace ui
