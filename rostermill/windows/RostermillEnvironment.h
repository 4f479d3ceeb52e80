#pragma once
// What Rostermill's windows take from outside (ui/WindowEnvironment.h), and today's date
// (the employment date of every employee a run inserts) and the pause at the end of a run,
// so that a widget test can fix the date and not wait.
#include "rostermill/run/ImportRun.h"
#include "ui/WindowEnvironment.h"

#include <chrono>
#include <functional>
#include <thread>

namespace rostermill {

struct RostermillEnvironment : ui::WindowEnvironment {
    Today today = localToday;
    // The pause at the end of a run, without handling window events.
    std::function<void(int milliseconds)> sleep = [](int milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    };
};

}  // namespace rostermill
