// Clockferry: wires the running process (its folder, settings file, registry folder, command
// line and message boxes) into the main window and runs the event loop until it closes.
#include "clockferry/run/ProgramInfo.h"
#include "clockferry/windows/BioStarMain.h"
#include "common/ProgramEnvironment.h"
#include "platform/Termination.h"
#include "ui/HeadlessMessageBoxes.h"
#include "ui/MessageBoxes.h"
#include "ui/TerminationWatcher.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Help and version need no window (nor a display).
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        std::string text =
            std::strcmp(argv[1], "--help") == 0 ? clockferry::commandLineHelp() : clockferry::versionCaption() + "\n";
        std::fputs(text.c_str(), stdout);
        return 0;
    }

    // Started where there is no display (a scheduler, a server): run without windows rather
    // than fail to start.
    ui::chooseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    // The program ends when the main window closes, not when its last visible window does:
    // a message box closing while the window sits hidden in the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    ui::QtMessageBoxes shownBoxes;
    ui::HeadlessMessageBoxes loggedBoxes("Clockferry");
    clockferry::ClockferryEnvironment environment;
    environment.withoutDisplay = ui::runsWithoutDisplay();
    ui::MessageBoxes& boxes = environment.withoutDisplay ? static_cast<ui::MessageBoxes&>(loggedBoxes) : shownBoxes;
    // After QApplication has taken its own options out of argv.
    static_cast<common::ProgramEnvironment&>(environment) = common::processEnvironment(argc, argv);
    environment.boxes = &boxes;

    // Caught before anything else happens, so that a signal never ends the program in the
    // middle of a write.
    ui::TerminationWatcher termination;
    clockferry::Tmain_frm* created = nullptr;
    // While the window is still being made (a setup dialog may be open in it), a request
    // ends that dialog; the window then ends the program as soon as it exists.
    QObject::connect(&termination, &ui::TerminationWatcher::terminationRequested, &app, [&created] {
        if (created)
            created->TerminationRequested();
        else
            while (QWidget* modal = QApplication::activeModalWidget())
                if (!modal->close()) break;
    });
    clockferry::Tmain_frm window(environment);
    created = &window;
    shownBoxes.setParent(&window);
    if (platform::terminationRequested())
        QMetaObject::invokeMethod(
            &window, [&window] { window.TerminationRequested(); }, Qt::QueuedConnection);
    QObject::connect(
        &window, &clockferry::Tmain_frm::closed, &app, [&window] { QCoreApplication::exit(window.exitStatus()); },
        Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}
