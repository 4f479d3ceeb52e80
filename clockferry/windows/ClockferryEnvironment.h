#pragma once
// What the windows take from outside instead of asking the system themselves, so that a
// widget test can give a temporary program folder, settings file and registry, its own
// command line, scripted message boxes, a fixed "today" and a scripted connection string
// builder. main.cpp fills it from the running process.
#include <QDate>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ui {
class MessageBoxes;
}

namespace clockferry {

struct ClockferryEnvironment {
    std::string programFolder;           // with its trailing separator
    std::string iniPath;                 // Clockferry's settings file
    std::string registryRoot;            // the folder standing for HKEY_LOCAL_MACHINE
    std::vector<std::string> arguments;  // the command line after the program name
    ui::MessageBoxes* boxes = nullptr;   // not owned; outlives the windows

    // Today's date for the date pickers.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // The connection string builder: parent and initial string in, the built string out
    // (the initial one when the user cancels). Empty: the builder of ui/.
    std::function<std::string(QWidget*, const std::string&)> buildConnectionString;
};

}  // namespace clockferry
