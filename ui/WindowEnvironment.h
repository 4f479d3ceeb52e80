#pragma once
// What a program's windows take from outside instead of asking the system themselves: the
// program's environment (folder, settings file, registry folder, command line), the message
// boxes and the connection string builder, so that a widget test can give scripted boxes and
// a scripted builder. main() fills it from the process (ui::runProgram); each program adds
// what only its windows need.
#include "common/ProgramEnvironment.h"

#include <functional>
#include <string>

class QWidget;

namespace ui {

class MessageBoxes;

// Shows the builder on parent, starting from initial; returns the built string, or initial
// when the user cancels.
using ConnectionStringBuilder = std::function<std::string(QWidget* parent, const std::string& initial)>;

struct WindowEnvironment : common::ProgramEnvironment {
    MessageBoxes* boxes = nullptr;  // not owned; outlives the windows
    // No display: nobody can answer a dialog. Boxes are logged (the boxes above are
    // headless ones), an unattended start never opens a dialog, and an AUTO run that ends
    // early ends the program with its status.
    bool withoutDisplay = false;
    // Empty: the builder of ui/.
    ConnectionStringBuilder buildConnectionString;
};

}  // namespace ui
