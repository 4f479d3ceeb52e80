// Rostermill: wires the running process into the main window and runs the event loop.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ProgramEnvironment.h"
#include "rostermill/run/ProgramInfo.h"
#include "rostermill/windows/RostermillEnvironment.h"
#include "rostermill/windows/RostermillMain.h"
#include "ui/MessageBoxes.h"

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

    QApplication application(argc, argv);
    // The program ends when the main window closes, not when its last visible window does.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::QtMessageBoxes boxes;

    rostermill::RostermillEnvironment environment;
    // After QApplication has taken its own options out of argv.
    static_cast<common::ProgramEnvironment&>(environment) = common::processEnvironment(argc, argv);
    environment.boxes = &boxes;

    rostermill::Tmain_frm window(environment);
    boxes.setParent(&window);
    QObject::connect(&window, &rostermill::Tmain_frm::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return application.exec();
}
