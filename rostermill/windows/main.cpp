// Rostermill: wires the running process into the main window and runs the event loop.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ProgramEnvironment.h"
#include "platform/Termination.h"
#include "rostermill/run/ProgramInfo.h"
#include "rostermill/windows/RostermillEnvironment.h"
#include "rostermill/windows/RostermillMain.h"
#include "ui/HeadlessMessageBoxes.h"
#include "ui/MessageBoxes.h"
#include "ui/TerminationWatcher.h"

int main(int argc, char** argv) {
    // Answered before any window system is touched, so they work without a display.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(rostermill::commandLineHelp().c_str(), stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", rostermill::versionCaption().c_str());
        return 0;
    }

    // Started where there is no display (a scheduler, a server): run without windows rather
    // than fail to start.
    ui::chooseOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    // The program ends when the main window closes, not when its last visible window does.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::QtMessageBoxes shownBoxes;
    ui::HeadlessMessageBoxes loggedBoxes("Rostermill");

    rostermill::RostermillEnvironment environment;
    environment.withoutDisplay = ui::runsWithoutDisplay();
    ui::MessageBoxes& boxes = environment.withoutDisplay ? static_cast<ui::MessageBoxes&>(loggedBoxes) : shownBoxes;
    // After QApplication has taken its own options out of argv.
    static_cast<common::ProgramEnvironment&>(environment) = common::processEnvironment(argc, argv);
    environment.boxes = &boxes;

    // Caught before anything else happens: a signal ends a run between rows, never in the
    // middle of an insert, and the Firebird client's own handlers do not decide.
    ui::TerminationWatcher termination;
    rostermill::Tmain_frm* created = nullptr;
    QObject::connect(&termination, &ui::TerminationWatcher::terminationRequested, &application, [&created] {
        if (created)
            created->TerminationRequested();
        else
            while (QWidget* modal = QApplication::activeModalWidget())
                if (!modal->close()) break;
    });
    rostermill::Tmain_frm window(environment);
    created = &window;
    shownBoxes.setParent(&window);
    if (platform::terminationRequested())
        QMetaObject::invokeMethod(
            &window, [&window] { window.TerminationRequested(); }, Qt::QueuedConnection);
    QObject::connect(
        &window, &rostermill::Tmain_frm::closed, &application,
        [&window] { QCoreApplication::exit(window.exitStatus()); }, Qt::QueuedConnection);
    window.show();
    return application.exec();
}
