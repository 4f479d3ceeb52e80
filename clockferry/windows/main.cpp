// Clockferry: wires the running process (its folder, settings file, registry folder, command
// line and message boxes) into the main window and runs the event loop until it closes.
#include "clockferry/run/ProgramInfo.h"
#include "clockferry/windows/BioStarMain.h"
#include "common/ProgramEnvironment.h"
#include "ui/MessageBoxes.h"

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

    QApplication app(argc, argv);
    // The program ends when the main window closes, not when its last visible window does:
    // a message box closing while the window sits hidden in the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    ui::QtMessageBoxes boxes;
    clockferry::ClockferryEnvironment environment;
    // After QApplication has taken its own options out of argv.
    static_cast<common::ProgramEnvironment&>(environment) = common::processEnvironment(argc, argv);
    environment.boxes = &boxes;

    clockferry::Tmain_frm window(environment);
    boxes.setParent(&window);
    QObject::connect(&window, &clockferry::Tmain_frm::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}
