/*
 * Writes each message to the log under the program's name, passwords masked first, at a level that
 * follows its kind, and returns at once.
 */
#include "ui/HeadlessMessageBoxes.h"

#include "platform/SystemLog.h"
#include "platform/odbc/ConnectionString.h"

#include <QGuiApplication>

#include <QtGlobal>

namespace ui {

void HeadlessMessageBoxes::error(const std::string& text) {
    platform::logLine(program_, platform::LogLevel::Error, "Error: " + platform::maskMessagePasswords(text));
}

void HeadlessMessageBoxes::information(const std::string& text) {
    platform::logLine(program_, platform::LogLevel::Information,
                      "Information: " + platform::maskMessagePasswords(text));
}

bool HeadlessMessageBoxes::question(const std::string& text) {
    platform::logLine(program_, platform::LogLevel::Notice,
                      "Confirm: " + platform::maskMessagePasswords(text) + " (answered No: nobody is there to answer)");
    return false;
}

// The platform name is empty until the application object exists, so an earlier call would return
// false even in a run without a display.
bool runsWithoutDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace ui
