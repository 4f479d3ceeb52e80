#pragma once
// What Rostermill's windows take from outside instead of asking the system themselves, so
// that a widget test can give a temporary program folder, settings file and registry, its
// own command line, scripted message boxes, a fixed "today", a sleep that does not wait and
// a scripted connection string builder. main.cpp fills it from the running process.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rostermill/run/ImportRun.h"

class QWidget;

namespace ui {
class MessageBoxes;
}

namespace rostermill {

struct RostermillEnvironment {
    std::string programFolder;           // with its trailing separator; holds HourwiseRerodidi.con
    std::string iniPath;                 // Rostermill's settings file
    std::string registryRoot;            // the folder standing for HKEY_LOCAL_MACHINE
    std::vector<std::string> arguments;  // the command line after the program name
    ui::MessageBoxes* boxes = nullptr;   // not owned; outlives the windows

    // Today's date: the employment date of every employee a run inserts.
    std::function<std::chrono::year_month_day()> today = localToday;
    // The pause at the end of a run, without handling window events.
    std::function<void(int milliseconds)> sleep = [](int milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    };
    // The connection string builder: parent and initial string in, the built string out
    // (the initial one when the user cancels). Empty: the builder of ui/.
    std::function<std::string(QWidget*, const std::string&)> buildConnectionString;
};

}  // namespace rostermill
