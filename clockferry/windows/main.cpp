// Clockferry: wires the running process (its folder, settings file, registry folder, command
// line and message boxes) into the main window and runs the event loop until it closes.
#include "clockferry/run/ProgramInfo.h"
#include "clockferry/windows/BioStarMain.h"
#include "platform/ProgramPaths.h"
#include "platform/Registry.h"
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

    std::vector<std::string> arguments;
    const QStringList qtArguments = QApplication::arguments();
    for (qsizetype i = 1; i < qtArguments.size(); ++i) arguments.push_back(qtArguments[i].toLocal8Bit().toStdString());

    ui::QtMessageBoxes boxes;
    clockferry::ClockferryEnvironment environment;
    const std::string executable = platform::executablePath();
    environment.programFolder = platform::folderOf(executable);
    environment.iniPath = platform::iniPathFor(executable);
    environment.registryRoot = platform::hklmRoot();
    environment.arguments = arguments;
    environment.boxes = &boxes;

    clockferry::Tmain_frm window(environment);
    boxes.setParent(&window);
    QObject::connect(&window, &clockferry::Tmain_frm::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}
