#pragma once
// How both programs run: the help and version words answered without a window, an option
// the program does not know refused at once, the offscreen platform chosen for an unattended
// run where no display can be reached (and a window nobody could see refused), boxes shown or
// (without a display) logged, termination signals caught before anything else happens, the
// main window made, and the event loop run until the window closes, ending with the window's
// exit status. A CLOCKFERRY_CODEPAGE that names no usable code page is refused before anything
// else.
//
//   int main(int argc, char** argv) {
//       return ui::runProgram<clockferry::MainWindow, clockferry::ClockferryEnvironment>(
//           argc, argv, "Clockferry", clockferry::commandLineHelp(), clockferry::versionCaption(),
//           {common::RunMode::Auto, common::RunMode::Timed});
//   }
//
// The window takes its environment in its constructor and offers terminationRequested(),
// exitStatus() and the signal closed().
#include "common/ExitStatus.h"
#include "common/ProgramEnvironment.h"
#include "common/RunMode.h"
#include "platform/AsciiText.h"
#include "platform/CodePage.h"
#include "platform/DisplayProbe.h"
#include "platform/InstalledLayout.h"
#include "platform/ProcessGuards.h"
#include "platform/Termination.h"
#include "ui/HeadlessMessageBoxes.h"
#include "ui/MessageBoxes.h"
#include "ui/TerminationWatcher.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// The status to end with at once for a command line answered without a window: the help or
// the version asked for (0), or an option the program does not know (2, with its usage).
// Words are the program's run modes and never refused; options of Qt's own start with a
// single "-" and are left to Qt.
inline std::optional<int> answerWithoutWindow(const char* program, const std::vector<std::string>& arguments,
                                              const std::string& help, const std::string& version) {
    if (arguments.empty()) return std::nullopt;
    const std::string& first = arguments.front();
    if (first == "--help" || first == "-h") {
        std::fputs(help.c_str(), stdout);
        return common::kExitCompleted;
    }
    if (first == "--version" || first == "-V") {
        std::fputs((version + "\n").c_str(), stdout);
        return common::kExitCompleted;
    }
    for (const std::string& argument : arguments) {
        if (argument.rfind("--", 0) == 0) {
            std::fprintf(stderr, "%s: unknown option \"%s\"; the words and options it knows are in \"%s --help\".\n",
                         program, platform::escapeControlCharacters(argument).c_str(), program);
            return common::kExitRefusedSettings;
        }
    }
    return std::nullopt;
}

template <class Window, class Environment>
int runProgram(int argc, char** argv, const char* program, const std::string& help, const std::string& version,
               const std::vector<common::RunMode>& unattendedModes) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (auto status = answerWithoutWindow(program, arguments, help, version)) return *status;

    // Texts would be saved in another code page than the site's: nothing is shown at all.
    std::string codePageProblem;
    if (!platform::codePageFromEnvironment(codePageProblem)) {
        std::fprintf(stderr, "%s: %s.\n", program, platform::escapeControlCharacters(codePageProblem).c_str());
        return common::kExitRefusedSettings;
    }

    platform::guardProcess();
    // Where no display can be reached (a scheduler, a server, a stale DISPLAY that would make
    // Qt abort), an unattended run goes on without windows, and a window nobody could see is
    // refused at once rather than waiting hidden. A platform the user chose is trusted.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !platform::displayReachable()) {
        const common::RunMode mode = common::runModeOf(arguments);
        if (std::find(unattendedModes.begin(), unattendedModes.end(), mode) == unattendedModes.end()) {
            std::fprintf(stderr,
                         "%s: no display can be reached, so its window cannot be shown. Start it from a desktop "
                         "session, or run it unattended (see \"%s --help\").\n",
                         program, program);
            return common::kExitRefusedSettings;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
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
    if (const auto refusal = platform::sharedSettingsRefusal(environment.programFolder)) {
        environment.boxes->error(*refusal);
        return common::kExitFileNotWritable;
    }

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
