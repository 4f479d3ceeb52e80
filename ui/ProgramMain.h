#pragma once
// How both programs run: the help and version words answered without a window, the
// offscreen platform chosen where there is no display, boxes shown or (without a display)
// logged, termination signals caught before anything else happens, the main window made,
// and the event loop run until the window closes, ending with the window's exit status.
//
//   int main(int argc, char** argv) {
//       return ui::runProgram<clockferry::MainWindow, clockferry::ClockferryEnvironment>(
//           argc, argv, "Clockferry", clockferry::commandLineHelp(), clockferry::versionCaption());
//   }
//
// The window takes its environment in its constructor and offers terminationRequested(),
// exitStatus() and the signal closed().
#include "common/ProgramEnvironment.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"
#include "ui/HeadlessMessageBoxes.h"
#include "ui/MessageBoxes.h"
#include "ui/TerminationWatcher.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

namespace ui {

template <class Window, class Environment>
int runProgram(int argc, char** argv, const char* program, const std::string& help, const std::string& version) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        const std::string text = std::strcmp(argv[1], "--help") == 0 ? help : version + "\n";
        std::fputs(text.c_str(), stdout);
        return 0;
    }

    platform::guardProcess();
    // Started where there is no display (a scheduler, a server): run without windows rather
    // than fail to start.
    chooseOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    // The program ends when the main window closes, not when its last visible window does:
    // a box closing while the window sits hidden in the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    QtMessageBoxes shownBoxes;
    HeadlessMessageBoxes loggedBoxes(program);
    Environment environment;
    // After QApplication has taken its own options out of argv.
    static_cast<common::ProgramEnvironment&>(environment) = common::processEnvironment(argc, argv);
    environment.withoutDisplay = runsWithoutDisplay();
    environment.boxes = environment.withoutDisplay ? static_cast<MessageBoxes*>(&loggedBoxes) : &shownBoxes;

    // Caught before anything else happens, so that a signal never ends the program in the
    // middle of a write, and a library's own handlers never decide. While the window is still
    // being made (a setup dialog may be open in it), a request ends that dialog; the window
    // ends the program as soon as it exists.
    TerminationWatcher termination;
    Window* created = nullptr;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &application, [&created] {
        if (created)
            created->terminationRequested();
        else
            dismissModalWidgets();
    });
    Window window(environment);
    created = &window;
    shownBoxes.setParent(&window);
    if (platform::terminationRequested())
        QMetaObject::invokeMethod(
            &window, [&window] { window.terminationRequested(); }, Qt::QueuedConnection);
    QObject::connect(
        &window, &Window::closed, &application, [&window] { QCoreApplication::exit(window.exitStatus()); },
        Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}

}  // namespace ui
