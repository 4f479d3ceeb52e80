#pragma once
// What Rostermill's windows take from outside instead of asking the system themselves: the
// program's environment (folder, settings file, registry folder, command line), and the
// message boxes, "today", the pause at the end of a run and the connection string builder,
// so that a widget test can give scripted boxes, a fixed date, a sleep that does not wait
// and a scripted builder. main.cpp fills it from the running process.
#include "common/ProgramEnvironment.h"
#include "rostermill/run/ImportRun.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

class QWidget;

namespace ui {
class MessageBoxes;
}

namespace rostermill {

struct RostermillEnvironment : common::ProgramEnvironment {
    ui::MessageBoxes* boxes = nullptr;  // not owned; outlives the windows
    // No display: nobody can answer a dialog. Boxes are logged (the boxes above are
    // headless ones), AUTO never opens a dialog, and an AUTO run that ends early ends the
    // program with its status.
    bool withoutDisplay = false;

    // Today's date: the employment date of every employee a run inserts.
    Today today = localToday;
    // The pause at the end of a run, without handling window events.
    std::function<void(int milliseconds)> sleep = [](int milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    };
    // The connection string builder: parent and initial string in, the built string out
    // (the initial one when the user cancels). Empty: the builder of ui/.
    std::function<std::string(QWidget*, const std::string&)> buildConnectionString;
};

}  // namespace rostermill
