#pragma once
// What Clockferry's windows take from outside (ui/WindowEnvironment.h), and today's date
// for the date pickers, so that a widget test can fix it.
#include "ui/WindowEnvironment.h"

#include <QDate>

#include <functional>

namespace clockferry {

struct ClockferryEnvironment : ui::WindowEnvironment {
    std::function<QDate()> today = [] { return QDate::currentDate(); };
};

}  // namespace clockferry
