#pragma once
// What the windows take from outside instead of asking the system themselves: the
// program's environment (folder, settings file, registry folder, command line), and the
// message boxes, "today" and the connection string builder, so that a widget test can give
// scripted boxes, a fixed date and a scripted builder. main.cpp fills it from the process.
#include "common/ProgramEnvironment.h"

#include <QDate>

#include <functional>
#include <string>

class QWidget;

namespace ui {
class MessageBoxes;
}

namespace clockferry {

struct ClockferryEnvironment : common::ProgramEnvironment {
    ui::MessageBoxes* boxes = nullptr;  // not owned; outlives the windows
    // No display: nobody can answer a dialog. Boxes are logged (the boxes above are
    // headless ones), AUTO and TIMED never open a dialog, an AUTO run that ends early ends
    // the program with its status, and a TIMED one counts down to the next run.
    bool withoutDisplay = false;

    // Today's date for the date pickers.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // The connection string builder: parent and initial string in, the built string out
    // (the initial one when the user cancels). Empty: the builder of ui/.
    std::function<std::string(QWidget*, const std::string&)> buildConnectionString;
};

}  // namespace clockferry
